// The order index kept in blocks: positions stay right however inserts,
// erases and look-ups interleave (a look-up after a change near the front
// makes only the starts it needs valid).
#include <gtest/gtest.h>

#include "platform/table_detail.h"

#include <random>
#include <vector>

using kv::tabledetail::IndexEntry;
using kv::tabledetail::OrderIndex;

TEST(OrderIndex, PositionsFollowInterleavedInsertsErasesAndLookups)
{
    OrderIndex index;
    std::vector<int> model;
    std::mt19937 rng(7);
    int next = 0;
    for (int i = 0; i < 3000; ++i) {
        IndexEntry e;
        e.slot = next++;
        index.insert(int(model.size()), e);
        model.push_back(e.slot);
    }
    for (int step = 0; step < 20000; ++step) {
        const int n = int(model.size());
        switch (rng() % 4) {
        case 0: {   // insert anywhere, most often near the front
            const int pos = rng() % 3 ? int(rng() % std::min(n + 1, 50)) : int(rng() % (n + 1));
            IndexEntry e;
            e.slot = next++;
            index.insert(pos, e);
            model.insert(model.begin() + pos, e.slot);
            break;
        }
        case 1: {
            if (n == 0)
                break;
            const int pos = int(rng() % n);
            index.erase(pos);
            model.erase(model.begin() + pos);
            break;
        }
        default: {
            if (n == 0)
                break;
            const int pos = rng() % 2 ? n - 1 - int(rng() % std::min(n, 300)) : int(rng() % n);
            ASSERT_EQ(index.at(pos), model[std::size_t(pos)]) << "step " << step << " pos " << pos;
        }
        }
        ASSERT_EQ(index.size(), int(model.size()));
    }
    EXPECT_EQ(index.toVector(), model);
    std::vector<int> ranged;
    index.forRange(100, 400, [&](int slot) {
        ranged.push_back(slot);
        return true;
    });
    EXPECT_EQ(ranged, std::vector<int>(model.begin() + 100, model.begin() + 400));
}
