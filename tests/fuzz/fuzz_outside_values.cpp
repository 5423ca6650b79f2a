// Values that come from outside as text: the dates and date-times of the environment, of --param,
// of CSV and JSON files and of database text (ParseIsoDateTime); database values of every field
// kind (ConvertToFieldType, the declared types of SQLite columns); numbers and the number pictures
// of a form's DisplayFormat (FormatFloat). Input: the text, "----", a picture.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "linhagrafo/data/decimal.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/sysutils.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TFormatSettingsPin pin(BrazilianFormatSettings());
    const auto parts = SplitParts(AsText(Data, Size), 2);
    const std::string text = parts.empty() ? std::string() : parts[0];
    const std::string picture = parts.size() > 1 ? parts[1] : std::string("#,##0.00");

    // A strict date or date-time reads back as the text it was read from.
    if (const auto strict = ParseIsoDateTime(text)) {
        LG_FUZZ_CHECK(text.size() == 10 || text.size() == 19, "a strict moment of another length: " + text);
        const std::string again = FormatDateTime(text.size() == 10 ? "yyyy-mm-dd" : "yyyy-mm-dd'T'hh:nn:ss", *strict);
        LG_FUZZ_CHECK(again == text, "a strict moment writes back otherwise: " + text + " -> " + again);
        LG_FUZZ_CHECK(ParseIsoDateTime(text, true) == strict, "the database forms read a strict one otherwise");
    }
    if (const auto loose = ParseIsoDateTime(text, true)) {
        LG_FUZZ_CHECK(std::isfinite(*loose), "a moment that is no number");
        (void)FormatDateTime("c", *loose);  // every moment read is a date the pictures write
    }
    if (const auto t = ParseIsoTime(text, true)) LG_FUZZ_CHECK(*t >= 0 && *t < 1, "a time outside the day: " + text);

    // Every field kind takes the text as a database would hand it over.
    for (int kind = 0; kind <= static_cast<int>(ftLargeint); ++kind) {
        TFieldValue v = text;
        try {
            ConvertToFieldType(v, static_cast<TFieldType>(kind));
        } catch (const Exception&) {
        }
    }
    int size = 0;
    (void)FieldTypeOfDeclaredType(text, size);

    // Numbers read from the text, written by the picture: within the picture's text and digits.
    double number = 0;
    TDecimal decimal;
    const bool isNumber = TryStrToFloat(text, number);
    if (TDecimal::TryParse(text, decimal, ',')) number = static_cast<double>(decimal.ToExtended());
    for (double v : {number, isNumber ? -number : 1.5, 0.0, 1e300, -1e-300}) {
        try {
            const std::string out = FormatFloat(picture, v);
            LG_FUZZ_CHECK(out.size() <= picture.size() * 4 + 400, "a picture wrote more than it holds: " + picture);
        } catch (const Exception&) {
        }
    }
    return 0;
}
