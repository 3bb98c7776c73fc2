/*
 * Checks that ProgramArguments keeps readable copies of the arguments while wiping an address
 * argument from the memory it was given.
 */
#include "app/ProgramArguments.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(ProgramArguments, AddressesAreCopiedAndBlankedWhereTheSystemShowsThem) {
    // One block, as the system lays out a process's arguments.
    std::string block(
        "halvio\0--gapplication-service\0halvio://signin?link=https%3A%2F%2Facme%2F%3Fkey%3Dsecret\0", 88);
    // The pointers lead into the block itself, at offsets 0, 7 and 30, so whatever the constructor
    // overwrites shows up in the block afterwards.
    std::vector<char*> argv{block.data(), block.data() + 7, block.data() + 30, nullptr};

    halvio::app::ProgramArguments arguments(3, argv.data());

    ASSERT_EQ(arguments.count(), 3);
    EXPECT_STREQ(arguments.values()[0], "halvio");
    EXPECT_STREQ(arguments.values()[1], "--gapplication-service");
    EXPECT_STREQ(arguments.values()[2], "halvio://signin?link=https%3A%2F%2Facme%2F%3Fkey%3Dsecret");
    EXPECT_EQ(arguments.values()[3], nullptr);
    // find() searches all 88 bytes, past the embedded nulls.
    EXPECT_EQ(block.find("secret"), std::string::npos);
    EXPECT_EQ(block.find("halvio://"), std::string::npos);
    EXPECT_EQ(block.substr(0, 30), std::string("halvio\0--gapplication-service\0", 30)) << "options stay";
}

} // namespace
