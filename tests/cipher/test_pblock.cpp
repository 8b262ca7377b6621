#include "pblock.h"

#include <gtest/gtest.h>

#include <string>

using Pexil::pBlock;

namespace {

std::string Bytes(const pBlock& block)
{
    return block.Data() ? std::string(reinterpret_cast<const char*>(block.Data()), block.Size()) : std::string();
}

} // namespace

TEST(PBlock, EmptyBlockHasNoDataAndIsValid)
{
    const pBlock block;
    EXPECT_EQ(block.Data(), nullptr);
    EXPECT_EQ(block.Size(), 0u);
    EXPECT_TRUE(block.IsValid());
    EXPECT_TRUE(block.IsEmpty());
}

TEST(PBlock, BlockFromBytesOwnsACopy)
{
    char source[] = "abcdef";
    const pBlock block(source, 6);
    source[0] = 'Z';
    EXPECT_TRUE(block.IsValid());
    EXPECT_EQ(Bytes(block), "abcdef");
}

TEST(PBlock, ZeroCountGivesAnEmptyValidBlock)
{
    const pBlock fromBytes("abc", 0);
    const pBlock zeros(0u);
    for (const pBlock* block : {&fromBytes, &zeros}) {
        EXPECT_EQ(block->Data(), nullptr);
        EXPECT_EQ(block->Size(), 0u);
        EXPECT_TRUE(block->IsValid());
    }
}

TEST(PBlock, CountBlockIsZeroFilled)
{
    const pBlock block(40u);
    ASSERT_EQ(block.Size(), 40u);
    EXPECT_EQ(Bytes(block), std::string(40, '\0'));
}

TEST(PBlock, AssignCopiesAndResizes)
{
    pBlock target("short", 5);
    const pBlock longer("a longer source", 15);
    target.Assign(longer);
    EXPECT_EQ(Bytes(target), "a longer source");

    const pBlock shorter("xy", 2);
    target.Assign(shorter);
    EXPECT_EQ(Bytes(target), "xy");

    pBlock empty;
    empty.Assign(shorter);
    EXPECT_EQ(Bytes(empty), "xy");
    EXPECT_TRUE(empty.IsValid());
}

TEST(PBlock, AssignFromEmptyLeavesBytesInPlace)
{
    pBlock target("keep me", 7);
    target.Assign(pBlock());
    EXPECT_TRUE(target.IsValid());
    EXPECT_EQ(Bytes(target), "keep me");
}

TEST(PBlock, AssignToItselfKeepsBytes)
{
    pBlock block("same", 4);
    block.Assign(block);
    EXPECT_EQ(Bytes(block), "same");
}
