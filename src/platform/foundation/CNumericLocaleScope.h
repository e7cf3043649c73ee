#pragma once

#include <locale.h>

// While one lives, the calling thread reads and writes numbers through the C library (strtod, printf of a
// double) as the "C" locale does, with "." as the decimal mark and no grouping, whatever region the process
// runs in; every other category of the thread's locale stays as it was. Other threads are not touched, so
// it may be used on any thread at any time.
// A library that reads or writes numbers of files through the C library is called only inside one.
class CNumericLocaleScope {
public:
    CNumericLocaleScope();
    ~CNumericLocaleScope();
    CNumericLocaleScope(const CNumericLocaleScope&) = delete;
    CNumericLocaleScope& operator=(const CNumericLocaleScope&) = delete;

private:
    locale_t numeric_ = nullptr;
    locale_t previous_ = nullptr;
};
