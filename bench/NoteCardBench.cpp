// A card whose note is long (15, 120 and 240 KB of lines of about 80
// characters, as vCards, syncs and pasting bring them), shown through the
// public person controller and the headless toolkit:
//
// - Open: the card is made and laid out in a window until its note row stands,
//   each time for a person whose note was never measured before.
// - Keystroke: on an open card, with the note's text view editing and the caret
//   at the end or in the middle of the note, one typed character.
//
// Both should grow at most linearly with the note (only the paragraphs shown
// are measured when the note is set, only the edited one again per keystroke).
#include "ListBenchPeople.h"

#include "Categories/ScrollView+KRKeyboardAdjuster.h"

#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KRContactViewController.h"
#include "KPUIContact/KRPersonViewController_Modern.h"
#include "KPUIContact/KRPropertyNoteCell.h"

#include "Base/RunLoop.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRKinroll.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/TextView.h"
#include "Toolkit/Window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using base::Ref;
using base::RefPtr;
using Clock = std::chrono::steady_clock;

// `kilobytes` KB of numbered lines of words, numbered from `first`.
std::string longNote(int kilobytes, int first = 0) {
    std::string note;
    for (int line = first; note.size() < size_t(kilobytes) * 1024; ++line)
        note += "Line " + std::to_string(line) + ": the quick brown fox jumps over the lazy dog, then rests a while.\n";
    note.resize(size_t(kilobytes) * 1024);
    return note;
}

struct NoteDatabase {
    Ref<KRKinroll> kinroll;
    std::map<int, KRRecordID> people;  // by note size in KB
    int m_nextLine = 1000000;

    NoteDatabase()
        : kinroll(KRKinrollCreateWithDatabaseDirectory(list_bench::ScratchDatabases::shared().database(10))
                      .releaseNonNull()) {
        base::RunLoop::main().adoptCurrentThreadAsMain();
        for (int kilobytes : {15, 120, 240}) {
            Ref<KPMutableContact> person = KPMutableContact::contact();
            person->setGivenName("Nora");
            person->setFamilyName("Long");
            person->setNote(longNote(kilobytes));
            if (!person->saveContactInKinroll(kinroll.ptr())) std::abort();
            people[kilobytes] = person->recordID();
        }
        base::RunLoop::main().runUntilIdle();
    }
    // A new person whose note no card has shown yet, so that nothing of it
    // was measured before (the drawing layer keeps the sizes it measured last).
    KRRecordID freshPerson(int kilobytes) {
        Ref<KPMutableContact> person = KPMutableContact::contact();
        person->setGivenName("Nora");
        person->setFamilyName("Fresh");
        person->setNote(longNote(kilobytes, m_nextLine));
        m_nextLine += 100000;
        if (!person->saveContactInKinroll(kinroll.ptr())) std::abort();
        base::RunLoop::main().runUntilIdle();
        return person->recordID();
    }
    static NoteDatabase& shared() {
        static NoteDatabase database;
        return database;
    }
};

struct OpenCard {
    Ref<tk::Window> window = tk::Window::create();
    RefPtr<KRPersonViewController_Modern> person;
    RefPtr<tk::NavigationController> navigation;

    void open(NoteDatabase& database, KRRecordID shown) {
        RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(database.kinroll.ptr());
        person = dynamic_cast<KRPersonViewController_Modern*>(made.get());
        person->setDisplayedProperties(std::vector<KRPropertyID>{kKRPersonNoteProperty});
        person->setDisplayedPerson(KRKinrollGetPersonWithRecordID(database.kinroll.ptr(), shown));
        navigation = tk::NavigationController::initWithRootViewController(person.get());
        window->setRootViewController(navigation.get());
        window->makeKeyAndVisible();
        base::RunLoop::main().runUntilIdle();
        window->layoutIfNeeded();
    }
    KRPropertyNoteCell* noteCell() const {
        KRContactViewController* card = person->contactViewController();
        for (tk::TableViewCell* cell : card->contactView()->visibleCells())
            if (auto* note = dynamic_cast<KRPropertyNoteCell*>(cell)) return note;
        return nullptr;
    }
    void close() {
        window->setRootViewController(nullptr);
        navigation = nullptr;
        person = nullptr;
        base::RunLoop::main().runUntilIdle();
    }
};

void BM_OpenCardWithLongNote(benchmark::State& state) {
    NoteDatabase& database = NoteDatabase::shared();
    const int kilobytes = int(state.range(0));
    for (auto _ : state) {
        const KRRecordID shown = database.freshPerson(kilobytes);
        OpenCard card;
        const Clock::time_point start = Clock::now();
        card.open(database, shown);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!card.noteCell()) state.SkipWithError("the note row is not shown");
        card.close();
    }
    state.SetComplexityN(kilobytes);
}
BENCHMARK(BM_OpenCardWithLongNote)
    ->Arg(15)
    ->Arg(120)
    ->Arg(240)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// On an open card whose note edits, one typed character with the caret at
// `where` (a fraction of the note's length). The letters come from a
// pseudo-random sequence, so that no paragraph typed is one the drawing layer
// measured before, and every 40 keystrokes they are deleted again outside the
// measured time, so that typing goes into a paragraph of the note's own length.
void typeIntoALongNote(benchmark::State& state, double where) {
    NoteDatabase& database = NoteDatabase::shared();
    const int kilobytes = int(state.range(0));
    OpenCard card;
    card.open(database, database.people[kilobytes]);
    KRPropertyNoteCell* note = card.noteCell();
    if (!note) {
        state.SkipWithError("the note row is not shown");
        return;
    }
    tk::TextView* text = note->textView();
    note->performDefaultAction();
    base::RunLoop::main().runUntilIdle();
    if (!text->isFirstResponder()) {
        state.SkipWithError("the note does not edit");
        return;
    }
    // The caret is put where the note is typed into and scrolled into view, as a tap there does.
    const size_t caret = size_t(double(base::utf16Length(text->text())) * where);
    text->setSelectedRange(base::Range{caret, 0});
    ScrollView_KRKeyboardAdjuster::kr_scrollToSelectionOfTextView_animated(
        *card.person->contactViewController()->contactView(), *text, false);
    base::RunLoop::main().runUntilIdle();
    card.window->layoutIfNeeded();
    constexpr size_t kTypedBeforeDeleting = 40;
    size_t typed = 0;
    uint32_t random = 12345;
    for (auto _ : state) {
        if (typed == kTypedBeforeDeleting) {
            for (; typed > 0; --typed) text->deleteBackward();
            base::RunLoop::main().runUntilIdle();
            card.window->layoutIfNeeded();
        }
        text->setSelectedRange(base::Range{caret + typed, 0});
        random = random * 1103515245u + 12345u;
        const std::string letter(1, char('a' + (random >> 16) % 26));
        const Clock::time_point start = Clock::now();
        text->insertText(letter);
        base::RunLoop::main().runUntilIdle();
        card.window->layoutIfNeeded();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        ++typed;
    }
    card.close();
}

void BM_KeystrokeAtTheEndOfALongNote(benchmark::State& state) { typeIntoALongNote(state, 1); }
BENCHMARK(BM_KeystrokeAtTheEndOfALongNote)->Arg(15)->Arg(120)->Arg(240)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_KeystrokeInTheMiddleOfALongNote(benchmark::State& state) { typeIntoALongNote(state, 0.5); }
BENCHMARK(BM_KeystrokeInTheMiddleOfALongNote)
    ->Arg(15)
    ->Arg(120)
    ->Arg(240)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
