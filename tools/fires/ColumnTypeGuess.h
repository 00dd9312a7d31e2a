#pragma once

#include <string_view>

#include "vek/qor/qnt/Property.h"

namespace firepoint::tools {

/// The type of a column of text cells (a CSV's), guessed only where every cell reads as that
/// type without losing what it says: integers where every cell is one written the plain way
/// ("942", "-17"; not "0942", "+5" or "-0"), reals where every cell is a plain decimal number a
/// double holds to all its digits (at most 15 significant), text otherwise. Never booleans or
/// dates: "N", "true" and "2026-08-02" stay text.
class ColumnTypeGuess {
public:
    /// Takes one more cell of the column; empty cells are no value and say nothing.
    void add(std::string_view cell);

    /// Takes the cells `other` took, as if they had been added here: the guess of a column read
    /// in pieces is the guess of it read whole.
    void merge(const ColumnTypeGuess& other) noexcept;

    /// `Integer`, `Integer64`, `Real` or `String`.
    vek::qor::qnt::Property::Kind kind() const noexcept;

    /// Whether `cell` reads as a value of `kind()` (any cell does for `String`).
    bool holds(std::string_view cell) const;

    /// `cell` as a value of `kind()`.
    vek::qor::qnt::Property valueOf(std::string_view cell) const;

private:
    bool integer_ = true;
    bool integer32_ = true;
    bool real_ = true;
};

}  // namespace firepoint::tools
