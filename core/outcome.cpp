// The undoable change of an input and the reasons of a failed save in words.
#include "core/outcome.h"

#include <cerrno>
#include <cstring>

namespace tallimo {

Change Outcome::UndoableChange() const {
    if (Emptied) return Change::Emptied;
    if (Pasted > 0) return Change::Pasted;
    if (Tax) return Change::TaxAdded;
    if (Removed) return Change::Removed;
    if (Inserted) return Change::Inserted;
    if (Noted) return Change::Noted;
    if (Row && !Row->Appended) return Change::Replaced;
    return Change::None;
}

int Outcome::ChangedRow() const {
    switch (UndoableChange()) {
        case Change::TaxAdded:
            return Tax->Row;
        case Change::Removed:
            return *Removed;
        case Change::Inserted:
            return *Inserted;
        case Change::Noted:
            return *Noted;
        case Change::Replaced:
        case Change::Pasted:
            return Row->Row;
        case Change::Emptied:
        case Change::None:
            break;
    }
    return 0;
}

namespace {

// What the system said, in words people read: the common causes plainly, any other as the
// system's own text.
std::string SystemWords(int error) {
    switch (error) {
        case EROFS:
            return "the disk is read-only";
        case ENOSPC:
        case EDQUOT:
            return "the disk is full";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EIO:
            return "the disk reported an error";
        case ENOENT:
            return "the folder is missing";
        case ENOTDIR:
            return "a part of the path is not a folder";
        case ELOOP:
            return "too many links";
        case ENAMETOOLONG:
            return "the name is too long";
        case EEXIST:
            return "another file is in the way";
        default:
            return std::strerror(error);
    }
}

}  // namespace

std::string SaveReason(const SaveFailure& f) {
    // The notes file's steps in the same words, naming that file.
    const std::string file = f.Notes ? "the notes file" : "the data file";
    const std::string of = f.Notes ? " the notes" : "";
    const std::string old = f.Notes ? "the old notes" : "the old tape";
    switch (f.Step) {
        case SaveStep::Tape:
            return f.Notes ? "the notes cannot be written to the notes file"
                           : "the tape cannot be written to the data file";
        case SaveStep::Place:
            // Without a reason of the system's: a folder, a FIFO, a device where the file is.
            if (f.Error == 0) return file + " is not a plain file";
            return (f.Notes ? file + ": " : "") + SystemWords(f.Error);
        case SaveStep::ReadOnly:
            return file + " is read-only";
        case SaveStep::Busy:
            return "another window is saving the same tape";
        default:
            break;
    }
    // Creating or replacing a file in a folder the user may not write to.
    const bool in_folder = f.Step == SaveStep::Lock || f.Step == SaveStep::Write ||
                           f.Step == SaveStep::Replace || f.Step == SaveStep::Keep;
    if (in_folder && (f.Error == EACCES || f.Error == EPERM)) return "the folder is read-only";
    if (f.Error == 0) {
        switch (f.Step) {
            case SaveStep::Read:
                return file + " cannot be read";
            case SaveStep::Keep:
                return old + " cannot be kept";
            default:
                return file + " cannot be written";
        }
    }
    std::string step;
    switch (f.Step) {
        case SaveStep::Lock:
            step = "locking: ";
            break;
        case SaveStep::Read:
            step = "reading" + of + ": ";
            break;
        case SaveStep::Keep:
            step = "keeping " + old + ": ";
            break;
        case SaveStep::Write:
            step = "writing" + of + ": ";
            break;
        case SaveStep::Replace:
            step = "replacing" + of + ": ";
            break;
        default:
            break;
    }
    return step + SystemWords(f.Error);
}

}  // namespace tallimo
