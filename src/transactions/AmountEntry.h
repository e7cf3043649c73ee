#pragma once

#include "transactions/AmountFormatter.h"

#include <QString>

// The rules of typing an amount, apart from the widget that applies them (AmountField).
//
// An entry is an expense unless the user says otherwise: a field that pre-types the sign ("assumes the
// sign") shows a minus sign when it takes the focus empty, so that the user types only the digits. A field
// whose amounts are positive by nature (a transfer, a limit) does not assume the sign, and then nothing it
// shows is ever turned into a minus sign: not an empty text, and not a zero either.
class AmountEntry {
public:
    struct FocusEdit {
        QString text;
        int selectionStart = 0;
        int selectionLength = 0; // 0: the cursor stands at selectionStart
    };

    // What the field shows and selects when it takes the focus:
    // - empty: the minus sign when the field assumes the sign (cursor after it), else still empty;
    // - beginning with a minus sign: the digits after the sign are selected, so typing keeps the sign;
    // - zero without a sign: the minus sign, when the field assumes the sign;
    // - anything else: the whole text is selected.
    static FocusEdit onFocus(const QString& text, bool assumesSign, const AmountFormatter& formatter);

    // The selection that typed characters other than a sign replace: one that takes in the minus sign is
    // moved past it (and the direction marks after it), so that typing over it keeps the sign. Only a typed
    // sign, or deleting the minus, changes the sign.
    static FocusEdit selectionForTyping(const QString& text, int selectionStart, int selectionLength,
                                        const AmountFormatter& formatter);

    // What the field shows after a sign was typed with part of the text selected (selectionLength 0: at
    // the cursor): the selection is replaced and the amount gets that sign, whatever else the text holds.
    // A "+" takes away the minus sign (also the pre-typed one); a "-" leaves exactly one minus sign, in
    // front. The cursor stands where the selection was.
    static FocusEdit onSignTyped(const QString& text, int selectionStart, int selectionLength, bool negative,
                                 const AmountFormatter& formatter);

    // The amount the text stands for, rounded half away from zero to cents (whole units with noCents);
    // zero for an empty entry or a lone minus sign. Nothing for text that is no amount.
    static std::optional<Decimal> interpretedAmount(const QString& text, bool noCents,
                                                    const AmountFormatter& formatter);
};
