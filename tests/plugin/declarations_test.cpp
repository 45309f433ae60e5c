// declarations_test.cpp -- the generated quorvel.as against the operation list.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/op_table.h"

namespace quorvel::test {
namespace {

// The words are the parameter types of a #func line. An unused slot is still declared, as int, so
// the list keeps its four entries. A kind outside the switch gives "?", which equals none of the
// six kinds' words and so fails the slot comparison.
std::string declared_type(plugin::SlotKind kind)
{
    switch (kind) {
    case plugin::SlotKind::Int:
    case plugin::SlotKind::Unused: return "int";
    case plugin::SlotKind::Text: return "str";
    case plugin::SlotKind::Var: return "var";
    case plugin::SlotKind::Screen: return "bmscr";
    case plugin::SlotKind::HostInfo: return "pexinfo";
    }
    return "?";
}

// What one #func line says of a command, kept as read so that the comparison can quote it.
struct Declared {
    std::string symbol;
    std::vector<std::string> types;
};

TEST(Declarations, ListEveryOperationOnceWithTheKindOfEverySlot)
{
    std::ifstream in(QV_DECLARATIONS_FILE);
    ASSERT_TRUE(in) << "cannot read " << QV_DECLARATIONS_FILE;
    std::map<std::string, Declared> declared;
    std::vector<std::string> order;
    int uselib = 0;
    for (std::string line; std::getline(in, line);) {
        // In a file with CRLF endings read without translation the '\r' would stay on the last
        // type, and "int\r" is not "int".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "#uselib") {
            std::string dll;
            words >> dll;
            EXPECT_EQ(dll, "\"quorvel.dll\"");
            ++uselib;
        } else if (keyword == "#func") {
            // global: without it a script's modules could not call the operations.
            std::string scope, command, symbol, types;
            // Extraction stops at white space, so the type list must be written without blanks:
            // "int, str" would leave just "int," in types and fail the count of four below.
            words >> scope >> command >> symbol >> types;
            EXPECT_EQ(scope, "global") << line;
            EXPECT_TRUE(declared.count(command) == 0) << command << " declared twice";
            Declared d{symbol, {}};
            std::istringstream list(types);
            // Splits at commas: "bmscr,str,int,str" gives four entries.
            for (std::string t; std::getline(list, t, ',');)
                d.types.push_back(t);
            declared[command] = d;
            order.push_back(command);
        } else {
            EXPECT_TRUE(keyword.empty() || keyword[0] == ';' || keyword[0] == '#') << "unexpected line: " << line;
        }
    }
    EXPECT_EQ(uselib, 1);

    const auto ops = plugin::operations();
    // Fatal, because the loop indexes order by the positions of ops. A command declared twice also
    // shows here, since order takes both lines while the map keeps the later one.
    ASSERT_EQ(order.size(), ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const auto& op = ops[i];
        EXPECT_EQ(order[i], op.name);
        // A missing name gets an empty entry from operator[], which then fails on its symbol and
        // its type count.
        const Declared& d = declared[op.name];
        // The symbol is the plain name, unquoted: the interpreter then binds _name@16 and
        // hands the negated return value to the script as its status.
        EXPECT_EQ(d.symbol, op.name);
        ASSERT_EQ(d.types.size(), 4u) << op.name << ": one type per slot, all four slots";
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(d.types[static_cast<std::size_t>(s)], declared_type(op.slots[s])) << op.name << " slot " << s + 1;
    }
}

}  // namespace
}  // namespace quorvel::test
