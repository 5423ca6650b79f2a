/*
 * Exercises a bitmap that keeps a list of the drawing calls made on it, so contents are compared
 * as recorded calls rather than pixels. The second test swaps the factory that NewBitmap goes
 * through and counts how often it runs.
 */
#include <gtest/gtest.h>

#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/graphics.h"

namespace linhagrafo {
namespace {

TEST(RecordingBitmap, ANewSizeClearsThePictureAndAssignCopiesIt) {
    TRecordingBitmap a;
    a.SetSize(30, 20);
    a.Canvas().TextOut(1, 2, "x");
    TRecordingBitmap b;
    b.Assign(a);
    EXPECT_EQ(b.Width(), 30);
    EXPECT_EQ(b.Height(), 20);
    EXPECT_EQ(b.Recording().Calls, a.Recording().Calls);
    a.SetSize(-1, 5);
    EXPECT_EQ(a.Width(), 0) << "a negative size counts as 0";
    EXPECT_TRUE(a.Recording().Calls.empty());
    EXPECT_EQ(b.Recording().Calls.size(), 1u) << "the copy keeps its own picture";
    EXPECT_THROW(a.SaveToPNG("/tmp/never.png"), Exception);
}

TEST(RecordingBitmap, IsWhatNewBitmapMakesUntilAnotherKindIsInstalled) {
    EXPECT_NE(dynamic_cast<TRecordingBitmap*>(NewBitmap().get()), nullptr);
    int made = 0;
    SetBitmapFactory([&] {
        ++made;
        return std::make_unique<TRecordingBitmap>();
    });
    NewBitmap();
    EXPECT_EQ(made, 1);
    // The lambda holds made by reference, so it has to be uninstalled before this test returns;
    // the count staying at 1 shows it is gone.
    SetBitmapFactory(nullptr);
    NewBitmap();
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace linhagrafo
