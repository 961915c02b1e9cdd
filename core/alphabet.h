// The characters an edited line is made of: digits, ".", blank, parentheses and operators.
#pragma once

namespace tallimo {

constexpr bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

constexpr bool IsOperator(char ch) { return ch == '+' || ch == '-' || ch == '*' || ch == '/'; }

// A character after which an operand begins: an operator or "(". A "-" there is a sign.
constexpr bool StartsOperand(char before) { return IsOperator(before) || before == '('; }

// A character the keyboard can put into a cell of the line.
constexpr bool IsLineChar(char ch) {
    return IsDigit(ch) || IsOperator(ch) || ch == '.' || ch == ' ' || ch == '(' || ch == ')';
}

}  // namespace tallimo
