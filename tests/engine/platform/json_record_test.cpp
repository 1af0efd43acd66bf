/*
 * Reads JSON text into plain structs by field name and checks what happens to extra, missing,
 * mistyped and broken input. The structs nest, so one call to json::FromText covers objects, a
 * list, strings and numbers. An unusable value costs only its own field, while text that is not a
 * JSON object fails the whole call.
 */
#include "engine/platform/json_record.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace weather_like {

struct Coord {
    float lon = 0, lat = 0;
};
struct Condition {
    std::string main, icon;
};
struct Main {
    float temp = 0, humidity = 0;
};
struct Answer {
    Coord coord;
    std::vector<Condition> weather;
    Main main;
    std::string name;
    int id = 0;
    int cod = 0;
    std::string message;
};
// The listed names serve as the JSON keys too, so renaming a member changes which key fills it.
YOMIBI_JSON_RECORD(Coord, lon, lat)
YOMIBI_JSON_RECORD(Condition, main, icon)
YOMIBI_JSON_RECORD(Main, temp, humidity)
YOMIBI_JSON_RECORD(Answer, coord, weather, main, name, id, cod, message)

}  // namespace weather_like

namespace engine {
namespace {

using weather_like::Answer;

TEST(JsonRecordTest, FillsByFieldNameIgnoringExtrasAndGaps) {
    Log::SetEcho(false);
    const char* text = R"({"coord":{"lon":139.69,"lat":35.69},
        "weather":[{"id":800,"main":"Clear","description":"clear sky","icon":"01d"}],
        "base":"stations","main":{"temp":25.6,"feels_like":26,"humidity":60},
        "name":"Tokyo","id":1850147,"cod":200})";
    Answer a;
    // Set beforehand because the text has no "message" key: a reader that reset missing fields
    // would wipe it.
    a.message = "kept";
    ASSERT_TRUE(json::FromText(text, a));
    EXPECT_FLOAT_EQ(a.coord.lon, 139.69f);
    ASSERT_EQ(a.weather.size(), 1u);
    EXPECT_EQ(a.weather[0].icon, "01d");
    EXPECT_FLOAT_EQ(a.main.temp, 25.6f);
    EXPECT_FLOAT_EQ(a.main.humidity, 60);
    EXPECT_EQ(a.name, "Tokyo");
    EXPECT_EQ(a.id, 1850147);
    EXPECT_EQ(a.cod, 200);
    EXPECT_EQ(a.message, "kept");  // absent: left alone
}

TEST(JsonRecordTest, NearTypesAreConverted) {
    struct Case {
        const char* text;
        int cod;
        std::string name;
        float temp;
    };
    // Numbers and strings convert both ways, and spaces around " 42 " are ignored. 1e30 and
    // -2147483649, one below the smallest 32-bit int, do not fit and leave cod at 0.
    const Case cases[] = {
        {R"({"cod":"404","name":7,"main":{"temp":"12.5"}})", 404, "7", 12.5f},
        {R"({"cod":401.0,"name":"x","main":{"temp":3}})", 401, "x", 3},
        {R"({"cod":" 42 ","name":true})", 42, "true", 0},
        // Unusable values leave the fields alone.
        {R"({"cod":"abc","name":null,"main":[1,2],"weather":"none"})", 0, "", 0},
        {R"({"cod":1e30})", 0, "", 0},
        {R"({"cod":-2147483649})", 0, "", 0},
    };
    for (const auto& c : cases) {
        Answer a;
        // The call succeeds even when no value in the object was usable.
        ASSERT_TRUE(json::FromText(c.text, a)) << c.text;
        EXPECT_EQ(a.cod, c.cod) << c.text;
        EXPECT_EQ(a.name, c.name) << c.text;
        EXPECT_FLOAT_EQ(a.main.temp, c.temp) << c.text;
    }
}

// Cut-off text, a list at the top level and empty text each fail and log one line carrying the
// label passed in.
TEST(JsonRecordTest, BadTextIsLoggedNotThrown) {
    LogCapture cap;
    Answer a;
    EXPECT_FALSE(json::FromText("{\"cod\":", a, "weather answer"));
    EXPECT_FALSE(json::FromText("[1,2]", a, "weather answer"));
    EXPECT_FALSE(json::FromText("", a, "weather answer"));
    EXPECT_EQ(cap.Count("weather answer"), 3);
    EXPECT_EQ(a.cod, 0);
}

}  // namespace
}  // namespace engine
