/*
 * Checks which actions a target-action list sends for an event mask and which remain after
 * removal. Receiver records what reaches it, so sends are judged by its counts and removals by the
 * action names the list still reports. Masks 64 and 4096 are separate bits, so one call can
 * address either or both.
 */
#include "Toolkit/Selector.h"

#include "Testing/TestEnvironment.h"

namespace {

class Receiver final : public base::Object {
public:
    void tapped(base::Object* sender) { senders.push_back(sender); }
    void other() { ++others; }
    std::vector<base::Object*> senders;
    int others = 0;
};

class TargetActionTest : public testing_support::KRTest {};

TEST_F(TargetActionTest, SendsByEventMaskAndSkipsTargetsThatWentAway) {
    tk::TargetActionList list;
    auto kept = base::makeRef<Receiver>();
    {
        // This block's end releases the receiver while its entry is still registered, so the sends
        // below must pass over it.
        auto gone = base::makeRef<Receiver>();
        list.add(gone.ptr(), TK_SELECTOR(Receiver, tapped), 64);
    }
    list.add(kept.ptr(), TK_SELECTOR(Receiver, tapped), 64);
    list.add(kept.ptr(), TK_SELECTOR(Receiver, other), 4096);

    list.send(64, kept.ptr());
    EXPECT_EQ(kept->senders.size(), 1u);
    EXPECT_EQ(kept->others, 0);
    list.send(4096 | 64, nullptr);
    EXPECT_EQ(kept->senders.size(), 2u);
    EXPECT_EQ(kept->others, 1);
    EXPECT_EQ(kept->retainCount(), 1) << "targets are not owned";
    ASSERT_EQ(list.allTargets().size(), 1u);
}

TEST_F(TargetActionTest, RemovalMatchesTargetAndActionByName) {
    tk::TargetActionList list;
    auto a = base::makeRef<Receiver>();
    auto b = base::makeRef<Receiver>();
    list.add(a.ptr(), TK_SELECTOR(Receiver, tapped), 64 | 4096);
    list.add(b.ptr(), TK_SELECTOR(Receiver, tapped), 64);
    list.add(a.ptr(), TK_SELECTOR(Receiver, other), 64);

    tk::Selector tapped = TK_SELECTOR(Receiver, tapped);
    // Takes away just bit 64 of a registration made for 64 | 4096, so tapped still answers to
    // 4096.
    list.remove(a.ptr(), &tapped, 64);
    EXPECT_EQ(list.actionsForTarget(a.ptr(), 64), std::vector<std::string>{"other"});
    EXPECT_EQ(list.actionsForTarget(a.ptr(), 4096), std::vector<std::string>{"tapped"});
    // Null target and null action act as wildcards, so b's entry goes too.
    list.remove(nullptr, nullptr, ~uint64_t(0));
    EXPECT_TRUE(list.empty());
}

}  // namespace
