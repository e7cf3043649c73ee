/*
 * Wraps SQLite connections and their prepared statements, and supplies the decimal order, text
 * folding and exact sum that SQL calls back into. open() configures the library, opens the handle
 * and registers the callbacks before a connection object exists, so statements prepared through it
 * can name them. A statement is bound, stepped until step() answers false, and reset before its
 * next run; its text parameters live in its own buffers, which SQLite reads in place. A wait for a
 * lock begins in onBusy() and is closed by execute(), by the timeout or by the destructor.
 */
#include "platform/data/SqlConnection.h"

#include "platform/data/TextFolding.h"
#include "platform/foundation/Decimal.h"

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <chrono>
#include <cstring>
#include <optional>

SqlStatement::~SqlStatement() {
    sqlite3_finalize(statement_);
}

void SqlStatement::bindNull(int index) {
    sqlite3_bind_null(statement_, index);
}

void SqlStatement::bindInt(int index, int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
}

namespace {
// A buffer larger than this is given back when the statement is reset, rather than kept for the next run
// (a long list of values bound once).
constexpr qsizetype kLargestKeptText = 64 * 1024;
} // namespace

QByteArray& SqlStatement::textBuffer(int index) {
    // Entry 0 stays unused because parameters count from 1. Growing the vector moves the
    // QByteArray objects but not their heap bytes, so text already bound for other parameters
    // stays where SQLite reads it.
    if (size_t(index) >= texts_.size())
        texts_.resize(size_t(index) + 1);
    return texts_[size_t(index)];
}

void SqlStatement::bindText(int index, const QString& text) {
    QByteArray& buffer = textBuffer(index);
    const auto* chars = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    // Nearly every stored text is ASCII: its characters are its UTF-8 bytes.
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = chars[i] < 0x80;
    // Reusing the buffer avoids an allocation once it is large enough; toUtf8() in the other
    // branch makes a new array each time.
    if (ascii) {
        buffer.resize(size);
        char* bytes = buffer.data();
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(chars[i]);
    } else {
        buffer = text.toUtf8();
    }
    // Read in place: the buffer stays as it is until this parameter is bound again or the statement ends.
    sqlite3_bind_text(statement_, index, buffer.constData(), int(buffer.size()), SQLITE_STATIC);
}

void SqlStatement::bindUtf8(int index, std::string_view text) {
    QByteArray& buffer = textBuffer(index);
    buffer.resize(qsizetype(text.size()));
    if (!text.empty())
        std::memcpy(buffer.data(), text.data(), text.size());
    sqlite3_bind_text(statement_, index, buffer.constData(), int(buffer.size()), SQLITE_STATIC);
}

// A false answer means either the end of the rows or an error, so callers tell them apart with
// failed(), which stays set until reset().
bool SqlStatement::step() {
    result_ = sqlite3_step(statement_);
    if (result_ == SQLITE_ROW)
        return true;
    if (result_ != SQLITE_DONE)
        failed_ = true;
    return false;
}

void SqlStatement::reset() {
    sqlite3_reset(statement_);
    // The bindings must go before the buffers below: they point into them, and a freed buffer
    // would leave SQLite with a dangling pointer.
    sqlite3_clear_bindings(statement_);
    for (QByteArray& buffer : texts_)
        if (buffer.capacity() > kLargestKeptText)
            buffer = QByteArray();
    failed_ = false;
    result_ = 0;
}

bool SqlStatement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int64_t SqlStatement::intValue(int column) const {
    return sqlite3_column_int64(statement_, column);
}

// The view points into SQLite's own memory and holds only until the statement is stepped, reset or
// finalized. NULL and empty text both give an empty view; isNull() tells them apart. The text is
// fetched before its length, so that the byte count is that of the UTF-8 form.
std::string_view SqlStatement::textView(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (text == nullptr)
        return {};
    return std::string_view(text, size_t(sqlite3_column_bytes(statement_, column)));
}

QString SqlStatement::textValue(int column) const {
    const std::string_view view = textView(column);
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

namespace {
// Gives no value for NULL and for text that spells no number. Integers are converted directly; the
// other types are read through their text form.
std::optional<Decimal> decimalFromValue(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return Decimal(int64_t(sqlite3_value_int64(value)));
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        if (text == nullptr)
            return std::nullopt;
        return Decimal::fromString(std::string_view(text, size_t(sqlite3_value_bytes(value))));
    }
    }
}

// Orders by numeric value, so "2" comes before "10", where plain byte order would reverse them.
// Every pair must get a consistent answer, since indexes and sorts built on this collation depend
// on it.
int compareDecimalText(void*, int leftLength, const void* left, int rightLength, const void* right) {
    const auto l = Decimal::fromString(std::string_view(static_cast<const char*>(left), size_t(leftLength)));
    const auto r =
        Decimal::fromString(std::string_view(static_cast<const char*>(right), size_t(rightLength)));
    if (l && r) {
        const auto order = *l <=> *r;
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    // Text that spells no number sorts after every number, by its bytes among itself.
    if (l)
        return -1;
    if (r)
        return 1;
    // Equal leading bytes leave the decision to the length: "ab" against "abc" gives 2 - 3 = -1,
    // so the shorter comes first.
    const int common = std::memcmp(left, right, size_t(std::min(leftLength, rightLength)));
    return common != 0 ? common : leftLength - rightLength;
}

int compareLocalized(void* collator, int leftLength, const void* left, int rightLength, const void* right) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        ucol_strcollUTF8(static_cast<UCollator*>(collator), static_cast<const char*>(left), leftLength,
                         static_cast<const char*>(right), rightLength, &status);
    // A collation has no way to report an error to SQLite, so a failed comparison still has to
    // answer with some order.
    if (U_FAILURE(status))
        return compareDecimalText(nullptr, leftLength, left, rightLength, right);
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

// SQLite calls this when the collation is replaced or its connection closes; from a successful
// registration on, the collator belongs to SQLite.
void destroyCollator(void* collator) {
    ucol_close(static_cast<UCollator*>(collator));
}

// The user's collation is made the first time a statement of this connection sorts by it: most
// connections never do, and making one is a large part of what opening a connection costs.
void registerCollationWhenNeeded(void*, sqlite3* db, int, const char* name) {
    // SQLite treats collation names as case-insensitive, hence the comparison that ignores case.
    // For other names nothing is registered, and preparing the statement fails.
    if (sqlite3_stricmp(name, "DLLOCALIZED") != 0)
        return;
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("", &status);
    if (U_FAILURE(status))
        return; // the statement fails with SQLite's "no such collation sequence"
    ucol_setStrength(collator, UCOL_SECONDARY); // letter case does not count, accents do
    if (sqlite3_create_collation_v2(db, "DLLOCALIZED", SQLITE_UTF8, collator, compareLocalized,
                                    destroyCollator) != SQLITE_OK)
        ucol_close(collator); // SQLite leaves it to the caller when the collation was not taken
}

void foldFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    // NULL stays NULL rather than becoming empty text, so a missing value does not match an empty
    // one.
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const QByteArray folded =
        TextFolding::fold(QString::fromUtf8(text, sqlite3_value_bytes(arguments[0]))).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because `folded` is gone when this function
    // returns.
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// Amounts are stored as canonical text of few digits ("-1234.5"). Such text is read here as a whole
// number of units of 10^-scale and added to a 64-bit total per scale, which is exact integer
// arithmetic; the totals become one Decimal at the end. Any other text (an exponent, more digits) goes
// through Decimal as before, so the sum is the same exact number either way.
constexpr int kMaxFastScale = 18;
constexpr int kMaxFastDigits = 18; // significant digits: below 10^18, so a value always fits in 64 bits

// Reads "-1234.5" as units -12345 at scale 1, and "1.50" as 150 at scale 2. A false answer means
// only that the text needs the slower path, not that it is invalid. `units` is written on success
// alone, but `scale` changes along the way, so neither may be used after false.
bool readFastDecimal(const char* text, int length, int64_t& units, int& scale) {
    int i = 0;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int digits = 0;
    int64_t value = 0;
    bool point = false;
    bool sawDigit = false;
    scale = 0;
    for (; i < length; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            sawDigit = true;
            // Only significant digits count toward the limit, while each digit after the point
            // raises the scale: "0.05" has one significant digit, units 5 and scale 2.
            if ((value != 0 || c != '0') && ++digits > kMaxFastDigits) // leading zeros add nothing
                return false;
            value = value * 10 + (c - '0');
            if (point)
                ++scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // Turns away an empty text, a lone sign and a lone point.
    if (!sawDigit)
        return false;
    // The scale later indexes arrays of kMaxFastScale + 1 entries. Few significant digits do not
    // bound it: a 1 in the nineteenth decimal place is one digit at scale 19.
    if (scale > kMaxFastScale)
        return false;
    units = negative ? -value : value;
    return true;
}

// The running state of one dl_decsum group. Until total() is called, the result is spread over
// `sum` and the per-scale totals; bit n of `usedScales` marks that units[n] has been added to.
struct DecimalSum {
    bool started = false;
    bool failed = false;
    Decimal sum;                           // what did not fit the totals below
    int64_t units[kMaxFastScale + 1] = {}; // units of 10^-scale, by scale
    uint32_t usedScales = 0;

    // Moves whole units into the Decimal: 12345 at scale 1 adds 1234.5. The table of powers is
    // built once, on the first call.
    void addToSum(int64_t value, int scale) {
        static const Decimal powers[kMaxFastScale + 1] = {
            Decimal(int64_t(1)),
            Decimal(int64_t(10)),
            Decimal(int64_t(100)),
            Decimal(int64_t(1000)),
            Decimal(int64_t(10000)),
            Decimal(int64_t(100000)),
            Decimal(int64_t(1000000)),
            Decimal(int64_t(10000000)),
            Decimal(int64_t(100000000)),
            Decimal(int64_t(1000000000)),
            Decimal(int64_t(10000000000)),
            Decimal(int64_t(100000000000)),
            Decimal(int64_t(1000000000000)),
            Decimal(int64_t(10000000000000)),
            Decimal(int64_t(100000000000000)),
            Decimal(int64_t(1000000000000000)),
            Decimal(int64_t(10000000000000000)),
            Decimal(int64_t(100000000000000000)),
            Decimal(int64_t(1000000000000000000)),
        };
        // A power of ten divides a whole number of at most 19 digits exactly.
        sum += Decimal(value).dividedBy(powers[scale]).value_or(Decimal());
    }

    void add(int64_t value, int scale) {
        int64_t& total = units[scale];
        usedScales |= 1u << scale;
        int64_t next = 0;
        // When the 64-bit total would overflow, the old total moves into `sum` and counting starts
        // again from `value` alone, so nothing is lost or rounded.
        if (__builtin_add_overflow(total, value, &next)) {
            addToSum(total, scale);
            next = value;
        }
        total = next;
    }

    // Adds the totals into `sum` without clearing them, so it may be called only once per group; a
    // second call would count them twice.
    Decimal total() {
        for (int scale = 0; scale <= kMaxFastScale; ++scale)
            if ((usedScales & (1u << scale)) != 0)
                addToSum(units[scale], scale);
        return sum;
    }
};

void decimalSumStep(sqlite3_context* context, int, sqlite3_value** arguments) {
    auto* state = static_cast<DecimalSum*>(sqlite3_aggregate_context(context, sizeof(DecimalSum)));
    if (state == nullptr)
        return;
    // SQLite hands out zeroed memory for each group, so `started` reads false on the first row,
    // before any constructor has run. The placement new then makes `sum` a real Decimal.
    if (!state->started) {
        new (state) DecimalSum();
        state->started = true;
    }
    sqlite3_value* argument = arguments[0];
    switch (sqlite3_value_type(argument)) {
    // NULL adds nothing, as in SQL's own sums.
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER:
        state->add(int64_t(sqlite3_value_int64(argument)), 0);
        return;
    default:
        break;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argument));
    const int length = sqlite3_value_bytes(argument);
    int64_t units = 0;
    int scale = 0;
    if (text != nullptr && readFastDecimal(text, length, units, scale)) {
        state->add(units, scale);
        return;
    }
    const std::optional<Decimal> value = decimalFromValue(argument);
    // A bad value is only noted here; decimalSumFinal() turns it into an error, so a sum never
    // silently leaves an amount out.
    if (!value)
        state->failed = true;
    else
        state->sum += *value;
}

void decimalSumFinal(sqlite3_context* context) {
    // A size of 0 asks for the existing state without creating one. It is null when no row reached
    // the step function, and the answer is then "0" rather than the NULL that SUM would give.
    auto* state = static_cast<DecimalSum*>(sqlite3_aggregate_context(context, 0));
    if (state != nullptr && state->failed) {
        sqlite3_result_error(context, "dl_decsum: a stored amount is not a decimal number", -1);
        return;
    }
    const std::string text =
        (state == nullptr || !state->started) ? std::string("0") : state->total().toStdString();
    sqlite3_result_text(context, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}
} // namespace

SqlConnection::SqlConnection(sqlite3* db) : db_(db) {}

void SqlConnection::waitForWriteLock(std::shared_ptr<WriteLockWaits> waits, int timeoutMs) {
    waits_ = std::move(waits);
    busyTimeoutMs_ = timeoutMs;
    // A connection has one busy handler, so this replaces the timeout set in open(). SQLite keeps
    // `this`, so the object must stay at its address while the handle is open.
    sqlite3_busy_handler(db_, &SqlConnection::onBusy, this);
}

// SQLite calls this each time it finds a lock held: 0 gives up and lets the statement fail as
// busy, any other answer tries again. `tries` counts the earlier calls for the same lock, so 0
// marks the start of a new wait.
int SqlConnection::onBusy(void* connection, int tries) {
    auto* self = static_cast<SqlConnection*>(connection);
    if (!self->waitsForWriteLock_)
        return 0;
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (tries == 0) {
        self->busySinceNs_ = now;
        // A wait that is still open is continued rather than begun twice, which keeps
        // beginWaiting() and endWaiting() in pairs.
        if (!self->waiting_ && self->waits_) {
            self->waits_->beginWaiting();
            self->waiting_ = true;
        }
    }
    // The widening comes before the multiplication: 10000 ms is 10,000,000,000 ns, more than an
    // int holds.
    if (now - self->busySinceNs_ >= int64_t(self->busyTimeoutMs_) * 1'000'000) {
        self->endWait();
        return 0;
    }
    if (self->waits_)
        self->waits_->stillWaiting();
    sqlite3_sleep(1);
    return 1;
}

// Does nothing when no wait is open, so callers need not know whether the lock was ever contended.
void SqlConnection::endWait() {
    if (waiting_ && waits_)
        waits_->endWaiting();
    waiting_ = false;
}

// An open wait is ended first, since `waits_` is shared and may outlive this connection. The
// cached statements are finalized before the close; if one from prepare() is still alive,
// sqlite3_close_v2() defers the real close until it is finalized.
SqlConnection::~SqlConnection() {
    endWait();
    qDeleteAll(cache_);
    cache_.clear();
    sqlite3_close_v2(db_);
}

void SqlConnection::prepareLibrary() {
    // A function-local static is initialized once even when several threads open connections
    // together, and the later ones wait for it to finish.
    static const bool prepared = [] {
        // Refused (the library already in use) it changes nothing.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)prepared;
}

std::unique_ptr<SqlConnection> SqlConnection::open(const QString& path, bool create, Error* error) {
    prepareLibrary();
    sqlite3* db = nullptr;
    // SQLITE_OPEN_NOMUTEX leaves out the per-connection lock, so a connection and its statements
    // must not be used by two threads at once. Without `create`, a missing file is an error.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int result = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    // A failed open usually still yields a handle, which carries the message and must be closed,
    // so the error is built before the close. The handle can also be null, and closing null is
    // harmless.
    if (result != SQLITE_OK) {
        if (error != nullptr)
            *error = Error::make(
                DLDataErrorDomain, 256,
                QStringLiteral("The store at %1 could not be opened: %2")
                    .arg(path, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(result))),
                {{QStringLiteral("NSFilePath"), path}});
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 10000); // another context may hold the write lock until its save
    if (!registerFunctions(db)) {
        if (error != nullptr)
            *error = Error::make(DLDataErrorDomain, 256,
                                 QStringLiteral("The store's functions could not be set up."));
        sqlite3_close_v2(db);
        return nullptr;
    }
    return std::unique_ptr<SqlConnection>(new SqlConnection(db));
}

bool SqlConnection::registerFunctions(sqlite3* db) {
    // Deterministic means equal input gives equal output, which SQLite requires of a function used
    // in an index.
    const int deterministic = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    if (sqlite3_create_collation(db, "DLDECIMAL", SQLITE_UTF8, nullptr, compareDecimalText) != SQLITE_OK)
        return false;
    if (sqlite3_collation_needed(db, nullptr, registerCollationWhenNeeded) != SQLITE_OK)
        return false;
    if (sqlite3_create_function_v2(db, "dl_fold", 1, deterministic, nullptr, foldFunction, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
        return false;
    return sqlite3_create_function_v2(db, "dl_decsum", 1, deterministic, nullptr, nullptr, decimalSumStep,
                                      decimalSumFinal, nullptr) == SQLITE_OK;
}

bool SqlConnection::execute(const char* sql, Error* error) {
    char* message = nullptr;
    const int result = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    // Whatever waited for the lock here (a BEGIN IMMEDIATE) has it now, or gave up.
    endWait();
    if (result != SQLITE_OK) {
        // The message is allocated by SQLite and freed below, so its text is copied into the error
        // first.
        if (error != nullptr)
            *error = makeError(134060, QString::fromUtf8(message ? message : sqlite3_errstr(result)));
        sqlite3_free(message);
        return false;
    }
    return true;
}

// The cache owns the statement and callers must not delete it. Asking again for the same SQL
// returns the same object and resets it, so a caller still reading its rows would lose them. A
// failed prepare is not cached; it answers null, and lastErrorMessage() has the reason.
SqlStatement* SqlConnection::cached(const QString& sql) {
    auto found = cache_.constFind(sql);
    if (found != cache_.constEnd()) {
        found.value()->reset();
        return found.value();
    }
    std::unique_ptr<SqlStatement> statement = prepare(sql);
    if (!statement)
        return nullptr;
    SqlStatement* raw = statement.release();
    cache_.insert(sql, raw);
    return raw;
}

std::unique_ptr<SqlStatement> SqlConnection::prepare(const QString& sql, Error* error) {
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    // The persistent flag tells SQLite the statement will be kept for long. With no tail pointer,
    // only the first statement in `sql` is compiled and whatever follows it is ignored.
    if (sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK) {
        if (error != nullptr)
            *error = makeError(134060, lastErrorMessage());
        sqlite3_finalize(statement);
        return nullptr;
    }
    return std::make_unique<SqlStatement>(db_, statement);
}

QString SqlConnection::lastErrorMessage() const {
    return QString::fromUtf8(sqlite3_errmsg(db_));
}

int SqlConnection::lastErrorCode() const {
    return sqlite3_extended_errcode(db_);
}

// Reads the connection's current error code, so it must be called before another SQLite call on
// this connection replaces it.
Error SqlConnection::makeError(int code, const QString& description) const {
    return Error::make(DLDataErrorDomain, code, description,
                       {{QStringLiteral("SQLiteErrorCode"), sqlite3_extended_errcode(db_)}});
}
