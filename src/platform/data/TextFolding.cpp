#include "platform/data/TextFolding.h"

#include "platform/data/ValueCodec.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <vector>

QString TextFolding::fold(const QString& given) {
    if (given.isEmpty())
        return given;
    // Folded as the store keeps it, so that text given with a lone surrogate finds the record that
    // holds it (with U+FFFD in its place) and no second record takes its name.
    const QString text = ValueCodec::storableText(given);
    UErrorCode status = U_ZERO_ERROR;
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const int32_t length = int32_t(text.size());

    // Case folding can lengthen text ("ß" becomes "ss"); decomposition too.
    std::vector<UChar> folded(size_t(length) * 3 + 8);
    int32_t foldedLength =
        u_strFoldCase(folded.data(), int32_t(folded.size()), source, length, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        return text.toCaseFolded();

    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    std::vector<UChar> decomposed(size_t(foldedLength) * 4 + 8);
    int32_t decomposedLength = unorm2_normalize(nfd, folded.data(), foldedLength, decomposed.data(),
                                                int32_t(decomposed.size()), &status);
    if (U_FAILURE(status))
        return text.toCaseFolded();

    // Drop the combining marks, then compose what is left again.
    std::vector<UChar> stripped;
    stripped.reserve(size_t(decomposedLength));
    for (int32_t i = 0; i < decomposedLength;) {
        UChar32 c;
        int32_t start = i;
        U16_NEXT(decomposed.data(), i, decomposedLength, c);
        if (u_charType(c) == U_NON_SPACING_MARK)
            continue;
        stripped.insert(stripped.end(), decomposed.begin() + start, decomposed.begin() + i);
    }
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    std::vector<UChar> composed(stripped.size() + 8);
    const int32_t composedLength = unorm2_normalize(nfc, stripped.data(), int32_t(stripped.size()),
                                                    composed.data(), int32_t(composed.size()), &status);
    if (U_FAILURE(status))
        return text.toCaseFolded();
    return QString(reinterpret_cast<const QChar*>(composed.data()), composedLength);
}

bool TextFolding::equalIgnoringCaseAndDiacritics(const QString& left, const QString& right) {
    return fold(left) == fold(right);
}
