/*
 * Builds the text of a bank statement entirely from the line number, with no random source, so the
 * same count gives the same bytes on each run.
 */
#include "bench/support/BankFiles.h"

namespace bench {

// The whole part runs from -1 to -9973 and the cents from 10 to 99, which need no zero padding:
// 123 gives "-124.43".
QByteArray amountText(int i) {
    return QByteArray::number(-(i % 9973) - 1) + '.' + QByteArray::number(10 + i % 90);
}

QByteArray makeOFX(int lines) {
    QByteArray text =
        "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
        "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX>\n<SIGNONMSGSRSV1>\n<SONRS>\n"
        "<STATUS>\n<CODE>0\n<SEVERITY>INFO\n</STATUS>\n<DTSERVER>20230110120000.000[-5:EST]\n"
        "<LANGUAGE>ENG\n<FI>\n<ORG>Bench Bank\n<FID>1234\n</FI>\n</SONRS>\n</SIGNONMSGSRSV1>\n"
        "<BANKMSGSRSV1>\n<STMTTRNRS>\n<TRNUID>1\n<STATUS>\n<CODE>0\n<SEVERITY>INFO\n</STATUS>\n"
        "<STMTRS>\n<CURDEF>USD\n<BANKACCTFROM>\n<BANKID>021000021\n<ACCTID>000123456789\n"
        "<ACCTTYPE>CHECKING\n</BANKACCTFROM>\n<BANKTRANLIST>\n<DTSTART>20000101\n<DTEND>20231231\n";
    // Widened before multiplying, so that a large line count doesn't overflow int.
    text.reserve(qsizetype(lines) * 210 + 1000);
    for (int i = 0; i < lines; ++i) {
        const QByteArray day = QByteArray::number(20000101 + (i / 28) % 12 * 100 + i % 28);
        text += "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>" + day + "120000.000[-5:EST]\n<TRNAMT>" +
                amountText(i) + "\n<FITID>" + QByteArray::number(1000000000 + i) +
                "\n<NAME>CORNER STORE NUMBER " + QByteArray::number(i % 500) +
                "\n<MEMO>POS PURCHASE CARD 1234 TERMINAL " + QByteArray::number(i % 97) + " REF " +
                QByteArray::number(i) + "\n</STMTTRN>\n";
    }
    text += "</BANKTRANLIST>\n<LEDGERBAL>\n<BALAMT>1234.56\n<DTASOF>20231231\n</LEDGERBAL>\n</STMTRS>\n"
            "</STMTTRNRS>\n</BANKMSGSRSV1>\n</OFX>\n";
    return text;
}

} // namespace bench
