// SPDX-License-Identifier: GPL-3.0-or-later
// Eight shot words, twenty trail dates, fifteen pairs of landmark mileage and phrase, fifteen
// event thresholds; every item followed by a comma.
#include "values/game_data.h"

namespace {

// The four tables sit back to back, separated only by commas. A quoted phrase such as "Winnipeg,
// Manitoba." keeps its inner comma as part of the item. Each landmark mileage is an unquoted
// number and its phrase is quoted, so the reader must alternate a number read and a text read for
// each of the fifteen pairs.
constexpr char game_data_text[] =
    "\"POW\",\"BANG\",\"BLAM\",\"WHOP\",\"pow\",\"bang\",\"blam\",\"whop\","
    "\"March 29\",\"April 12\",\"April 26\",\"May 10\",\"May 24\",\"June 7\",\"June 21\","
    "\"July 5\",\"July 19\",\"August 2\",\"August 16\",\"August 31\",\"September 13\","
    "\"September 27\",\"October 11\",\"October 25\",\"November 8\",\"November 22\","
    "\"December 6\",\"December 20\","
    "5,\"on the high prairie.\","
    "200,\"Winnipeg, Manitoba.\","
    "350,\"following the Red River.\","
    "450,\"near Fort Garry.\","
    "600,\"following the Red Deer River.\","
    "750,\"within sight of Drumheller.\","
    "850,\"near Fort Edmonton.\","
    "1000,\"close upon the Rocky Mountains.\","
    "1050,\"in the barren world of Northern BC.\","
    "1150,\"following the Northern Pass.\","
    "1250,\"not too far from Fort St. Johns.\","
    "1400,\"following the Liard River.\","
    "1550,\"not far from Fort Teslin.\","
    "1850,\"in the forests of the Yukon.\","
    "2040,\"following the White Horse Rapids.\","
    "6,11,13,15,17,22,32,35,37,42,44,54,64,69,95,";

// sizeof counts the terminating null, so one is taken off; a DataBlock's text carries no
// terminator.
constexpr int32_t game_data_length = sizeof game_data_text - 1;
// Any edit that changes the text's length fails here until this count is changed with it.
static_assert(game_data_length == 835, "the game's data block is 835 bytes");

constexpr DataBlock block{game_data_text, game_data_length};

} // namespace

const DataBlock& game_data_block() {
    return block;
}
