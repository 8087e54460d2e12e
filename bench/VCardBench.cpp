// vCard reading and writing of a generated 10,000-card file, 15 properties a
// card. Items per second are cards per second.
#include "ContactsDatabase/KRVCardParser.h"
#include "ContactsDatabase/KRVCardRecord.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kCards = 10000;

// The seed is fixed, so each call draws the same sequence and the export, the parse and their
// floors work on the same people. An added, removed or moved next() call changes the values of the
// cards after it, and results stop being comparable with earlier runs. The unsigned arithmetic
// wraps at 32 bits by definition. For the first card the draws modulo 8 are 6 and 7, which gives
// Søren Smith.
std::vector<base::Ref<KRVCardRecord>> generatedPeople() {
    std::vector<base::Ref<KRVCardRecord>> people;
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    // Some names hold letters outside ASCII, so the text carries multi-byte UTF-8.
    const char* firsts[] = {"Anna", "Zoë", "Jürgen", "Émile", "Mei", "Olu", "Søren", "Maria"};
    const char* lasts[] = {"Berg", "Ångström", "Nakamura", "Okafor", "Müller", "Rossi", "Ivanova", "Smith"};
    for (int i = 0; i < kCards; ++i) {
        KRVCardFields f;
        f.firstName = firsts[next() % 8];
        f.lastName = lasts[next() % 8];
        f.middleName = "Q";
        f.organization = "Company " + std::to_string(next() % 1000);
        f.jobTitle = "Engineer";
        f.nickname = "nick" + std::to_string(i);
        // The comma and the semicolon have a meaning in vCard syntax, so keep both in the sample
        // text.
        f.note = "Met at the conference, likes tea; call after 5";
        // Days stop at 28, which makes the date valid in whichever month is drawn.
        f.birthday = KRVCardDateFromDay(1950 + int(next() % 50), 1 + int(next() % 12), 1 + int(next() % 28));
        // 1000 plus 0 to 8999 keeps the last group at four digits, so the numbers are equally long
        // on each card.
        f.phones = {{"_$!<Mobile>!$_", "+1 415 555 " + std::to_string(1000 + next() % 9000)},
                    {"_$!<Work>!$_", "+1 650 555 " + std::to_string(1000 + next() % 9000)}};
        // The second label is plain text, unlike the wrapped form of the others, so both kinds of
        // label are written and read.
        f.emails = {{"_$!<Home>!$_", "person" + std::to_string(i) + "@example.com"},
                    {"Club", "p" + std::to_string(i) + "@example.org"}};
        f.urls = {{"_$!<HomePage>!$_", "https://example.com/" + std::to_string(i)}};
        f.addresses = {{"_$!<Home>!$_", base::Dictionary{{"Street", std::to_string(next() % 999) + " Main Street"},
                                                         {"City", "Springfield"},
                                                         {"State", "IL"},
                                                         {"ZIP", "62701"},
                                                         {"CountryCode", "us"}}}};
        f.instantMessages = {
            {"_$!<Home>!$_", base::Dictionary{{"username", "im" + std::to_string(i)}, {"service", "Skype"}}}};
        people.push_back(KRVCardRecord::create(std::move(f)));
    }
    return people;
}

void BM_VCardExport(benchmark::State& state) {
    auto people = generatedPeople();
    for (auto _ : state)
        benchmark::DoNotOptimize(KRVCardRecord::vCardRepresentationOfRecords(people, int(state.range(0))));
    state.SetItemsProcessed(state.iterations() * kCards);
    // The size comes from one more export after the timed loop, which leaves the measured time
    // untouched.
    state.SetBytesProcessed(state.iterations() *
                            int64_t(KRVCardRecord::vCardRepresentationOfRecords(people, int(state.range(0))).size()));
}
BENCHMARK(BM_VCardExport)->Arg(1)->Arg(0)->ArgName("mode")->Unit(benchmark::kMillisecond);

// The export's floor: copying as many bytes as it writes.
void BM_VCardExportFloorMemcpy(benchmark::State& state) {
    const base::Data data = KRVCardRecord::vCardRepresentationOfRecords(generatedPeople(), int(state.range(0)));
    // The destination is allocated once, before timing, so a pass pays for the copy and not for
    // memory.
    base::Data out(data.size());
    for (auto _ : state) {
        std::memcpy(out.data(), data.data(), data.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCards);
    state.SetBytesProcessed(state.iterations() * int64_t(data.size()));
}
BENCHMARK(BM_VCardExportFloorMemcpy)->Arg(1)->Arg(0)->ArgName("mode")->Unit(benchmark::kMillisecond);

void BM_VCardParse(benchmark::State& state) {
    base::Data data = KRVCardRecord::vCardRepresentationOfRecords(generatedPeople(), int(state.range(0)));
    for (auto _ : state) {
        base::RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(data);
        // A null parser or a lost card turns the run into an error, so no speed is reported for
        // incomplete work.
        if (!parser || parser->people().size() != size_t(kCards)) state.SkipWithError("parse lost cards");
        benchmark::DoNotOptimize(parser);
    }
    state.SetItemsProcessed(state.iterations() * kCards);
    state.SetBytesProcessed(state.iterations() * int64_t(data.size()));
}
BENCHMARK(BM_VCardParse)->Arg(1)->Arg(0)->ArgName("mode")->Unit(benchmark::kMillisecond);

// The parse's floor: splitting the same bytes into lines and unfolding the
// folded ones, with nothing read from them.
void BM_VCardParseFloorLineSplit(benchmark::State& state) {
    const base::Data data = KRVCardRecord::vCardRepresentationOfRecords(generatedPeople(), int(state.range(0)));
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    // Kept across lines and passes so that its capacity is reused and folded lines seldom
    // allocate.
    std::string unfolded;
    for (auto _ : state) {
        size_t lines = 0, position = 0;
        while (position < text.size()) {
            size_t end = text.find('\n', position);
            // A last line without a newline ends at the end of the text; position then moves past
            // the size, which is why each later read of text[position] checks the bound first.
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(position, end - position);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            position = end + 1;
            // A line starting with a space or tab continues the one before. "NOTE:ab\r\n cd\r\n"
            // has end at 8 and position at 9, a space; the inner loop appends "cd", and one line
            // "NOTE:abcd" is counted. Lines that are not folded stay views into data and are not
            // copied.
            if (position < text.size() && (text[position] == ' ' || text[position] == '\t')) {
                unfolded.assign(line);
                while (position < text.size() && (text[position] == ' ' || text[position] == '\t')) {
                    end = text.find('\n', position);
                    if (end == std::string_view::npos) end = text.size();
                    // Skips the one blank that marks the fold. The character at position is a
                    // blank and not a newline, so end is at least position + 1 and the length
                    // cannot wrap below zero.
                    std::string_view more = text.substr(position + 1, end - position - 1);
                    if (!more.empty() && more.back() == '\r') more.remove_suffix(1);
                    unfolded.append(more);
                    position = end + 1;
                }
                // This view is valid only until unfolded is next assigned, so the line has to be
                // used within this pass of the loop.
                line = unfolded;
            }
            benchmark::DoNotOptimize(line.data());
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * kCards);
    state.SetBytesProcessed(state.iterations() * int64_t(data.size()));
}
BENCHMARK(BM_VCardParseFloorLineSplit)->Arg(1)->Arg(0)->ArgName("mode")->Unit(benchmark::kMillisecond);

// One card of as many grouped numbers as a card may hold, each with a custom
// label in its group, as address books write them. Items per second are
// numbers per second: they should not fall as the card grows.
void BM_VCardParseGroupedLabels(benchmark::State& state) {
    const int numbers = int(state.range(0));
    std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\n";
    for (int i = 0; i < numbers; ++i) {
        std::string group = "item" + std::to_string(i + 1);
        card += group + ".TEL:+1 555 " + std::to_string(1000 + i) + "\r\n" + group + ".X-ABLabel:line " +
                std::to_string(i) + "\r\n";
    }
    card += "END:VCARD\r\n";
    base::Data data(card.begin(), card.end());
    for (auto _ : state) {
        base::RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(data);
        if (!parser || parser->people().front()->fields().phones.size() != size_t(numbers))
            state.SkipWithError("parse lost numbers");
        benchmark::DoNotOptimize(parser);
    }
    state.SetItemsProcessed(state.iterations() * numbers);
}
// Halving the limit allows for two properties per number, and taking off 2 frees four places for
// the card's BEGIN, VERSION, N and END lines, however many of them the parser counts. With a limit
// of 1000 this would be 498 numbers, or 996 grouped lines plus 4.
BENCHMARK(BM_VCardParseGroupedLabels)
    ->Arg(500)
    ->Arg(int(KRVCardParser::kMaximumPropertiesPerCard / 2) - 2)
    ->ArgName("numbers")
    ->Unit(benchmark::kMillisecond);

}  // namespace
