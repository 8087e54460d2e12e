/*
 * Prepares the process that the fuzz targets run in and gives them their checks. A target calls
 * initializeProcess first, which makes the scratch folder and points preferences, main bundle and
 * databases into it; openKeptDatabase relies on that when it opens a handle beneath the same
 * folder. Failures, including those of the helpers here, end in fail, which prints and aborts. The
 * comparison functions call each other to walk nested values and settle real numbers in sameReal.
 */
#include "FuzzSupport.h"

#include "Base/Assert.h"
#include "Base/Bundle.h"
#include "Base/Locale.h"
#include "Base/Log.h"
#include "Base/Preferences.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace fuzz {

namespace {

// Runs from atexit, where an escaping exception would terminate the process, hence the overload
// that reports through an error code.
void removeScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchDirectory(), ignored);
}

}  // namespace

const std::filesystem::path& scratchDirectory() {
    static const std::filesystem::path path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kinroll-fuzz-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in
        // NUL.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) fail("cannot make a scratch folder", pattern);
        return std::filesystem::path(buffer.data());
    }();
    // Registered once the path is built, so that the clean-up runs before the
    // path is destroyed at exit (registered from inside its initialiser, it
    // ran after and left every run's folder behind).
    static const bool removedAtExit = std::atexit(&removeScratchDirectory) == 0;
    (void)removedAtExit;
    return path;
}

void initializeProcess() {
    base::RunLoop::main().adoptCurrentThreadAsMain();
    base::Log::setSink([](const base::LogLine&) {});
    base::setAssertionHandler(&base::abortingAssertionHandler);
    base::Locale::setCurrentIdentifier("en_US");
    base::Locale::setPreferredLanguages({"en"});
    // The first call makes the folder; the two subfolders must exist before the preferences and
    // the bundle are pointed at them.
    const std::filesystem::path& root = scratchDirectory();
    std::filesystem::create_directories(root / "Preferences");
    std::filesystem::create_directories(root / "MainBundle");
    base::Preferences::setRoot(root / "Preferences");
    base::Bundle::setMainBundle(root / "MainBundle", "com.orvane.KinrollFuzz", {});
    KRTestSetDatabaseHomeDirectory((root / "Databases").string());
}

KRKinrollRef openKeptDatabase(std::string_view name) {
    KRInitialize();
    base::RefPtr<KRError> error;
    base::RefPtr<KRKinroll> kinroll =
        name.empty() ? KRKinrollCreateWithOptions(nullptr, &error)
                     : KRKinrollCreateWithDatabaseDirectory((scratchDirectory() / "Databases" / name).string(), &error);
    // The detail is evaluated on success too, when error may be null, so the test before
    // errorDescription is needed.
    check(kinroll != nullptr, "cannot open a database", error ? error->errorDescription() : "");
    // Gives up the local reference without releasing it, so the handle stays valid after this
    // function returns.
    return kinroll.leakRef();
}

void writeFile(const std::filesystem::path& path, const uint8_t* bytes, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so a write that fails only at that point still shows in the
    // stream state checked next.
    out.close();
    check(static_cast<bool>(out), "cannot write a scratch file", path.string());
}

void fail(std::string_view what, std::string_view detail) {
    // Written whole: the detail may hold any byte of the input, NUL too.
    std::fputs("\n==FUZZ CHECK FAILED== ", stderr);
    std::fwrite(what.data(), 1, what.size(), stderr);
    std::fputc('\n', stderr);
    if (!detail.empty()) {
        std::fwrite(detail.data(), 1, detail.size(), stderr);
        std::fputc('\n', stderr);
    }
    std::abort();
}

bool sameReal(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Equal sizes keep j in range while i runs to the end. Entries are compared in step, by key and
// then by value.
bool sameValue(const base::Dictionary& a, const base::Dictionary& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || !sameValue(i->second, j->second)) return false;
    return true;
}

// The type test comes first because the later branches dereference b's accessors on the strength
// of a's type. Arrays and dictionaries recurse, so a NaN inside them also equals its counterpart,
// which the plain == at the end would deny.
bool sameValue(const base::Value& a, const base::Value& b) {
    if (a.type() != b.type()) return false;
    if (a.isReal()) return sameReal(*a.asReal(), *b.asReal());
    if (a.isDate()) return sameReal(a.asDate()->secondsSinceReferenceDate, b.asDate()->secondsSinceReferenceDate);
    if (const base::Array* x = a.asArray()) {
        const base::Array* y = b.asArray();
        if (x->size() != y->size()) return false;
        for (size_t i = 0; i < x->size(); ++i)
            if (!sameValue((*x)[i], (*y)[i])) return false;
        return true;
    }
    if (const base::Dictionary* x = a.asDictionary()) return sameValue(*x, *b.asDictionary());
    return a == b;
}

}  // namespace fuzz
