/*
 * Pins down the reference counts that RefPtr produces for copies, moves, adoption, resets and
 * containers. Each test creates Counted objects that bump a local integer when they die, then
 * checks getReferenceCount and that integer after each step. An object starts with one reference,
 * its creator's, which a test releases by hand, gives to adopt, or leaves to the autorelease pool
 * through create. The integer lives on the test's stack, so pooled objects must be drained with
 * clear before the test returns.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace eng {
namespace {

// Counts its destructions into a slot the test owns.
class Counted : public Ref {
public:
    explicit Counted(int* destroyed) : _destroyed(destroyed) {}
    // The count goes up before the members are destroyed, so a parent is counted ahead of a child
    // that dies with it.
    ~Counted() override { ++*_destroyed; }

    // Like every create(): the creator's reference goes to the pool.
    static Counted* create(int* destroyed) {
        auto* object = new Counted(destroyed);
        // The count stays at 1 here, but that reference now belongs to the pool, so a caller that
        // needs the object past the next clear must hold it.
        object->autorelease();
        return object;
    }

    RefPtr<Counted> child;

private:
    int* _destroyed;
};

// Gives the move test a second type, so a RefPtr to a derived class can be moved into one to its
// base.
class Derived : public Counted {
public:
    using Counted::Counted;
};

TEST(RefPtrTest, CopiesRetainAndDestructionReleases) {
    int destroyed = 0;
    auto* raw = new Counted(&destroyed);
    {
        RefPtr<Counted> first(raw);
        EXPECT_EQ(raw->getReferenceCount(), 2u);
        {
            RefPtr<Counted> second = first;
            RefPtr<Counted> third;
            third = second;
            // The creator's reference plus first, second and third. Leaving the inner scope drops
            // two, and leaving the outer one drops the third.
            EXPECT_EQ(raw->getReferenceCount(), 4u);
        }
        EXPECT_EQ(raw->getReferenceCount(), 2u);
    }
    EXPECT_EQ(raw->getReferenceCount(), 1u);
    raw->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(RefPtrTest, MovesLeaveTheCountAlone) {
    int destroyed = 0;
    auto owner = RefPtr<Counted>::adopt(new Counted(&destroyed));
    Counted* raw = owner.get();
    RefPtr<Counted> moved = std::move(owner);
    EXPECT_EQ(owner.get(), nullptr);
    EXPECT_EQ(moved.get(), raw);
    EXPECT_EQ(raw->getReferenceCount(), 1u);

    RefPtr<Counted> assigned;
    assigned = std::move(moved);
    EXPECT_EQ(raw->getReferenceCount(), 1u);
    // The converting move hands over the adopted reference as it is, so the count stays 1.
    RefPtr<Counted> base = RefPtr<Derived>::adopt(new Derived(&destroyed));
    EXPECT_EQ(base->getReferenceCount(), 1u);

    assigned = std::move(base);  // the first object goes, the second stays
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(assigned->getReferenceCount(), 1u);
    assigned = nullptr;
    EXPECT_EQ(destroyed, 2);
}

TEST(RefPtrTest, AdoptTakesTheCreatorsReferenceAndCreateResultsAreRetained) {
    int destroyed = 0;
    {
        auto adopted = RefPtr<Counted>::adopt(new Counted(&destroyed));
        EXPECT_EQ(adopted->getReferenceCount(), 1u);
    }
    EXPECT_EQ(destroyed, 1);

    // The one-line hold of a create() result outlives the frame's pool drain.
    RefPtr<Counted> held = Counted::create(&destroyed);
    EXPECT_EQ(held->getReferenceCount(), 2u);
    // Drops the pool's reference, taking the count from 2 to 1; only held keeps the object alive
    // now.
    AutoreleasePool::getInstance().clear();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(held->getReferenceCount(), 1u);
    held.reset();
    EXPECT_EQ(destroyed, 2);
}

TEST(RefPtrTest, ResetIsSafeForTheSameObjectAndForOneTheOldObjectOwns) {
    int destroyed = 0;
    RefPtr<Counted> slot = RefPtr<Counted>::adopt(new Counted(&destroyed));
    // With a count of 1, releasing the old pointer before retaining the new one would destroy the
    // very object being set.
    slot.reset(slot.get());
    slot = slot;
    EXPECT_EQ(slot->getReferenceCount(), 1u);
    EXPECT_EQ(destroyed, 0);

    // Moving down to a child the old object alone keeps: the child is held first.
    slot->child = RefPtr<Counted>::adopt(new Counted(&destroyed));
    Counted* child = slot->child;
    // The right-hand side lives inside the object that this assignment destroys. The child goes
    // from 1 to 2 when slot takes it, and back to 1 when the dying parent lets go.
    slot = slot->child;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(slot.get(), child);
    EXPECT_EQ(child->getReferenceCount(), 1u);

    // Gives the pointer up without releasing it, so the caller now owes the release made below.
    Counted* raw = slot.leak();
    EXPECT_EQ(slot.get(), nullptr);
    EXPECT_EQ(raw->getReferenceCount(), 1u);
    raw->release();
    EXPECT_EQ(destroyed, 2);
}

TEST(RefPtrTest, ComparesAndReadsAsItsPointer) {
    int destroyed = 0;
    auto a = RefPtr<Counted>::adopt(new Counted(&destroyed));
    auto b = RefPtr<Counted>::adopt(new Counted(&destroyed));
    RefPtr<Counted> alsoA = a;
    RefPtr<Counted> none;
    EXPECT_TRUE(a == alsoA);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a == a.get());
    EXPECT_TRUE(none == nullptr);
    EXPECT_FALSE(none);
    EXPECT_TRUE(a);
    Counted* raw = a;
    EXPECT_EQ(raw, &*a);
    // Only a and alsoA count; the comparisons and the plain pointer retain nothing.
    EXPECT_EQ(a->getReferenceCount(), 2u);
}

TEST(RefPtrTest, ContainersHoldWhatTheyStoreUntilTheyLetGo) {
    int destroyed = 0;
    std::vector<RefPtr<Counted>> list;
    for (int i = 0; i < 3; ++i) list.push_back(Counted::create(&destroyed));
    list.reserve(64);  // a reallocation moves, it does not retain
    AutoreleasePool::getInstance().clear();
    EXPECT_EQ(destroyed, 0);
    for (Counted* item : list) EXPECT_EQ(item->getReferenceCount(), 1u);

    std::map<std::string, RefPtr<Counted>> byName;
    byName["first"] = list.front();
    std::unordered_set<RefPtr<Counted>> set(list.begin(), list.end());
    EXPECT_EQ(set.count(list.back()), 1u);
    // The first object is held by the list, the map and the set; the other two by the list and the
    // set.
    EXPECT_EQ(list.front()->getReferenceCount(), 3u);

    list.erase(list.begin() + 1);
    EXPECT_EQ(destroyed, 0);  // still in the set
    // The middle object had only the set left and dies; the first still has the list and the map,
    // the last still has the list.
    set.clear();
    EXPECT_EQ(destroyed, 1);
    list.clear();
    EXPECT_EQ(destroyed, 2);  // the map keeps the first
    byName.clear();
    EXPECT_EQ(destroyed, 3);
}

}  // namespace
}  // namespace eng
