// Field kinds shared by the backends, exact decimals for amounts, and persistent fields with their
// display formats.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "linhagrafo/data/decimal.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/data/fields.h"
#include "linhagrafo/data/memory_dataset.h"
#include "linhagrafo/data/registration.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/sysutils.h"

using namespace linhagrafo;

namespace {

// ---------------------------------------------------------------- decimals

TEST(Decimal, TenThousandTimesOneTenthIsExactlyOneThousand) {
    // A new TDecimal has to be zero, as the sum starts from it. Adding 0.1 gives the sum one
    // decimal and it keeps that decimal, so the result is "1000.0" and not "1000".
    TDecimal sum;
    double binary = 0;
    for (int i = 0; i < 10000; ++i) {
        // 0.1 has no exact binary form, but FromDouble goes by the shortest text, "0.1", so each
        // addend is exactly one tenth. The next line adds the rounded double itself, and its error
        // piles up until the total is no longer 1000.
        sum += TDecimal::FromDouble(0.1);
        binary += 0.1;
    }
    EXPECT_EQ(sum.ToString(), "1000.0");
    EXPECT_NE(binary, 1000.0) << "the running float this replaces drifts";
}

TEST(Decimal, ReadsTextAsWritten) {
    struct Case {
        const char* Text;
        char Separator;
        const char* Value;  // empty: refused
    };
    // The e-56 rows turn on the 18 decimals kept: 38 nines times 10^-56 is just under 10^-18 and
    // rounds to one unit, while the row starting with 4 is just under half a unit and gives 0, as
    // does the e-57 row at about a tenth of a unit. The last row is 2^127, one more than a signed
    // 128-bit integer holds.
    const Case cases[] = {
        {"89.9", '.', "89.9"},
        {" -0.10 ", '.', "-0.10"},    // the scale is kept: 0.10 has two decimals
        {"+2500", '.', "2500"},
        {"1324,40", ',', "1324.40"},  // the locale's separator
        {"1324,40", '.', ""},         // not with the other one
        {"1e3", '.', "1000"},
        {"2.5E-2", '.', "0.025"},
        {"0.1234567890123456789", '.', "0.123456789012345679"},  // rounded half away to 18 decimals
        {"", '.', ""},
        {"-", '.', ""},
        {"1.2.3", '.', ""},
        {"12abc", '.', ""},
        {"1e", '.', ""},
        {"999999999999999999999999999999999999999999", '.', ""},  // beyond the range
        // 38 nines 10^-56: rounded to 18 decimals it is one unit of the last (half away from
        // zero); doubling the remainder of 10^38 for that test went past an i128 and gave 0.
        {"99999999999999999999999999999999999999e-56", '.', "0.000000000000000001"},
        {"-99999999999999999999999999999999999999e-56", '.', "-0.000000000000000001"},
        {"49999999999999999999999999999999999999e-56", '.', "0.000000000000000000"},
        {"99999999999999999999999999999999999999e-57", '.', "0.000000000000000000"},
        {"170141183460469231731687303715884105728", '.', ""},
    };
    for (const Case& c : cases) {
        TDecimal d;
        const bool ok = TDecimal::TryParse(c.Text, d, c.Separator);
        // The first character of Value tells which outcome is expected, so one table holds both.
        // The text is compared only after a successful parse, as a refusal gives no number to
        // print.
        EXPECT_EQ(ok, *c.Value != 0) << c.Text;
        if (ok) {
            EXPECT_EQ(d.ToString(), c.Value) << c.Text;
        }
    }
}

TEST(Decimal, FloatsAreTakenAsTheirShortestText) {
    EXPECT_EQ(TDecimal::FromDouble(89.9).ToString(), "89.9");
    // The double nearest to -1.005 is not exactly that number. Its full binary value would print a
    // long tail of digits; the shortest text that reads back as the same double is "-1.005".
    EXPECT_EQ(TDecimal::FromDouble(-1.005).ToString(), "-1.005");
    EXPECT_EQ(TDecimal::FromDouble(2500.0).ToString(), "2500");
    // 1e-20 is far less than half of 10^-18, so it rounds to zero, and that zero is still written
    // with 18 decimals.
    EXPECT_EQ(TDecimal::FromDouble(1e-20).ToString(), "0.000000000000000000") << "below the last decimal kept";
    // In IEEE arithmetic 1.0 / 0.0 is infinity, which no decimal can stand for, so the conversion
    // throws instead of returning a number.
    EXPECT_THROW(TDecimal::FromDouble(1.0 / 0.0), EConvertError);
}

TEST(Decimal, DividesRoundingHalfAwayFromZero) {
    TDecimal d;
    ASSERT_TRUE(TDecimal::TryParse("10", d));
    // The second argument is the number of decimals of the quotient: 10 / 3 = 3.333... kept to 2
    // decimals is 3.33.
    EXPECT_EQ(d.DividedBy(3, 2).ToString(), "3.33");
    EXPECT_EQ(d.DividedBy(-3, 2).ToString(), "-3.33");
    ASSERT_TRUE(TDecimal::TryParse("0.05", d));
    EXPECT_EQ(d.DividedBy(2, 2).ToString(), "0.03");  // 0.025 is a tie: away from zero
    ASSERT_TRUE(TDecimal::TryParse("-0.05", d));
    // -0.025 is a tie as well. Rounding half up would give -0.02, so this check tells that rule
    // from half away from zero.
    EXPECT_EQ(d.DividedBy(2, 2).ToString(), "-0.03");
    EXPECT_THROW(d.DividedBy(0, 2), EConvertError);
}

TEST(Decimal, ComparesAcrossScalesAndRefusesToOverflow) {
    TDecimal a, b;
    ASSERT_TRUE(TDecimal::TryParse("1.50", a));
    ASSERT_TRUE(TDecimal::TryParse("1.5", b));
    // Equality goes by value and not by scale, although the two print differently. Normalized
    // drops the trailing zero, which gives 1.50 the same text as 1.5.
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.Normalized().ToString(), "1.5");
    ASSERT_TRUE(TDecimal::TryParse("-2", b));
    EXPECT_TRUE(b < a);
    EXPECT_TRUE(TDecimal::FromInteger(7).IsInt64());
    EXPECT_FALSE(a.IsInt64());
    TDecimal big;
    ASSERT_TRUE(TDecimal::TryParse("100000000000000000000000000000000000000", big));  // 10^38
    // The sum would be 2 * 10^38, past the 2^127 (about 1.7 * 10^38) of a signed 128-bit integer.
    EXPECT_THROW(big += big, EConvertError);
    ASSERT_TRUE(TDecimal::TryParse("0.5", a));
    // Adding 0.5 needs one decimal, and 10^38 held with one decimal is the integer 10^39. The sum
    // throws rather than lose the half.
    EXPECT_THROW(big += a, EConvertError) << "the decimals do not fit beside so large a value";
}

// ---------------------------------------------------------------- kinds

TEST(FieldKinds, DeclaredTypesOfTheDatabasesWeRead) {
    struct Case {
        const char* Decl;
        TFieldType Type;
        int Size;
    };
    // Upper and lower case are mixed on purpose of the match: the case of a declared type does not
    // count. The size is the first number in the parentheses, so NUMERIC(10,2) gives 10 and the 2
    // is not reported; without parentheses it is 0. A name that is not known gives ftUnknown and
    // no exception.
    const Case cases[] = {
        {"INTEGER", ftInteger, 0},       {"int4", ftInteger, 0},          {"BIGINT", ftLargeint, 0},
        {"int8", ftLargeint, 0},         {"smallint", ftSmallint, 0},     {"serial", ftInteger, 0},
        {"VARCHAR(40)", ftString, 40},   {"character varying(12)", ftString, 12},
        {"TEXT", ftString, 0},           {"MEMO", ftMemo, 0},             {"CLOB", ftMemo, 0},
        {"NUMERIC(10,2)", ftBCD, 10},    {"decimal", ftBCD, 0},           {"MONEY", ftCurrency, 0},
        {"REAL", ftFloat, 0},            {"double precision", ftFloat, 0}, {"float8", ftFloat, 0},
        {"DATE", ftDate, 0},             {"TIME", ftTime, 0},             {"DATETIME", ftDateTime, 0},
        {"timestamp with time zone", ftDateTime, 0},                       {"BOOLEAN", ftBoolean, 0},
        {"bool", ftBoolean, 0},          {"BLOB", ftBlob, 0},             {"bytea", ftBlob, 0},
        {"interval", ftString, 0},       {"", ftUnknown, 0},              {"JSONISH", ftUnknown, 0},
    };
    for (const Case& c : cases) {
        // The expected sizes are 0 or more, so -1 shows up as a failure if the function returns
        // without setting the size.
        int size = -1;
        EXPECT_EQ(FieldTypeOfDeclaredType(c.Decl, size), c.Type) << c.Decl;
        EXPECT_EQ(size, c.Size) << c.Decl;
    }
}

TEST(FieldKinds, ValuesGoIntoTheStorageOfTheirKind) {
    // The texts below need settings with a decimal comma and the day before the month:
    // "05/01/2026" has to be 5 January, the same day as the ISO text "2026-01-05". The pin stays
    // in scope for the whole test.
    TFormatSettingsPin pin;
    struct Case {
        const char* Why;
        TFieldValue In;
        TFieldType Type;
        TFieldValue Out;
    };
    // A conversion happens only where nothing is lost: 7.0 becomes the integer 7, but 89.9 stays a
    // float in an integer column, and "n/d" stays text in a currency column. Date kinds are held
    // as the long double of the day number that EncodeDate gives.
    const Case cases[] = {
        {"amount text with the locale's comma", std::string("1324,40"), ftCurrency, 1324.4L},
        {"amount text with a point", std::string("89.90"), ftFloat, 89.9L},
        {"an integer in a float column", int64_t{2500}, ftFloat, 2500.0L},
        {"a whole float in an integer column", 7.0L, ftInteger, int64_t{7}},
        {"a fraction stays a fraction", 89.9L, ftInteger, 89.9L},
        {"ISO date text", std::string("2026-01-05"), ftDate, static_cast<long double>(EncodeDate(2026, 1, 5))},
        {"locale date text", std::string("05/01/2026"), ftDate, static_cast<long double>(EncodeDate(2026, 1, 5))},
        {"0/1 as booleans", int64_t{1}, ftBoolean, true},
        {"boolean text", std::string("False"), ftBoolean, false},
        {"text that is no number stays text", std::string("n/d"), ftCurrency, std::string("n/d")},
        {"null stays null", TFieldValue{}, ftInteger, TFieldValue{}},
        {"text kinds keep numbers as numbers", 89.9L, ftString, 89.9L},
    };
    for (const Case& c : cases) {
        // The conversion changes its argument in place, so it works on a copy and the table stays
        // const.
        TFieldValue v = c.In;
        ConvertToFieldType(v, c.Type);
        EXPECT_EQ(v, c.Out) << c.Why;
    }
    // The opposite direction, from a value to a kind: null has no kind of its own, and an integer
    // is ftLargeint, never the narrower ftInteger, since the value is held in 64 bits.
    EXPECT_EQ(FieldTypeOfValue(TFieldValue{}), ftUnknown);
    EXPECT_EQ(FieldTypeOfValue(89.9L), ftFloat);
    EXPECT_EQ(FieldTypeOfValue(int64_t{1}), ftLargeint);
}

// ---------------------------------------------------------------- persistent fields

// A dataset of every kind with one record, in a form with a persistent field per kind.
class PersistentFields : public ::testing::Test {
protected:
    // ReadForm creates objects from the class names in the text, so the classes must be registered
    // first. SetUp runs before each test, so registering again in the same process has to be
    // harmless.
    void SetUp() override { RegisterDataClasses(); }
    // As a member it is built before SetUp and lasts until the test body is done, so forms are
    // read and texts formatted under the same settings.
    TFormatSettingsPin Pin;
};

TEST_F(PersistentFields, DisplayFormatsOfEveryKindFollowTheLocale) {
    struct Case {
        const char* Class;
        TFieldType ColumnType;
        TFieldValue Value;
        const char* Format;
        const char* Text;
        const char* Display;
    };
    const double day = EncodeDate(2026, 1, 5);
    const double time = EncodeTime(14, 7, 9, 0);
    // Text is the plain value and Display the same value through Format. In a format ',' and '.'
    // stand for grouping and decimals whatever the locale, which then supplies its own signs:
    // 1324.4 with "#,##0.00" shows "1.324,40". A second section after ';' serves negative amounts,
    // so -2500 shows "(2.500,00)"; for booleans the two sections are the words for true and false.
    const Case cases[] = {
        {"TStringField", ftString, std::string("Jo\xE3o"), "", "Jo\xE3o", "Jo\xE3o"},
        {"TIntegerField", ftInteger, int64_t{1234567}, "#,##0", "1234567", "1.234.567"},
        {"TLargeintField", ftLargeint, int64_t{42}, "000000", "42", "000042"},
        {"TFloatField", ftFloat, 89.9L, "#,##0.00", "89,9", "89,90"},
        {"TCurrencyField", ftFloat, 1324.4L, "#,##0.00", "1324,4", "1.324,40"},
        {"TBCDField", ftFloat, -2500.0L, "#,##0.00;(#,##0.00)", "-2500", "(2.500,00)"},
        {"TDateField", ftDate, static_cast<long double>(day), "dd/mm/yyyy", "05/01/2026", "05/01/2026"},
        {"TTimeField", ftTime, static_cast<long double>(time), "hh:nn", "14:07:09", "14:07"},
        {"TDateTimeField", ftDateTime, static_cast<long double>(day + time), "dd/mm/yy hh:nn", "05/01/2026 14:07:09",
         "05/01/26 14:07"},
        {"TBooleanField", ftBoolean, true, "Sim;N\xE3o", "True", "Sim"},
        // A column of amounts kept as text, named a currency field: read as numbers.
        {"TCurrencyField", ftString, std::string("1324,40"), "#,##0.00", "1324,4", "1.324,40"},
    };
    for (const Case& c : cases) {
        const std::string form = std::string("object Data: TMemDataSet\n  object DataV: ") + c.Class +
                                 "\n    FieldName = 'V'\n    DisplayFormat = '" + c.Format +
                                 "'\n    DisplayLabel = 'Valor'\n  end\nend\n";
        std::unique_ptr<TComponent> root(ReadForm(form, "f.lfm"));
        auto& data = static_cast<TMemDataSet&>(*root);
        // The column's kind comes from here and the field's class from the form, and the two may
        // differ: a TCurrencyField over a text column turns "1324,40" into a number, so its plain
        // text is "1324,4". Columns and records must be in place before Open, which ties each
        // persistent field to its column.
        data.AddFieldDef("V", c.ColumnType);
        data.AppendRecord({c.Value});
        data.Open();
        TField* f = data.FieldByName("V");
        EXPECT_EQ(f->AsString(), c.Text) << c.Class;
        EXPECT_EQ(f->DisplayText(), c.Display) << c.Class;
        EXPECT_EQ(f->DisplayLabel(), "Valor");
        // An ASSERT, since the next line indexes the list and must not run on an empty one.
        ASSERT_EQ(data.FieldComponents().size(), 1u);
        // The persistent field and FieldByName lead to the same TField, which is how the form's
        // settings reach the code that asks the dataset for a field.
        EXPECT_EQ(data.FieldComponents()[0]->Field(), f);
    }
}

TEST_F(PersistentFields, FieldsTheFormDoesNotNameKeepTheirTexts) {
    std::unique_ptr<TComponent> root(ReadForm("object Data: TMemDataSet\nend\n", "f.lfm"));
    auto& data = static_cast<TMemDataSet&>(*root);
    data.AddFieldDef("V", ftFloat);
    data.AppendRecord({89.9L});
    data.Open();
    EXPECT_EQ(data.FieldByName("V")->DisplayText(), "89,9");
    // With no DisplayLabel from a form, the label falls back to the field's name.
    EXPECT_EQ(data.FieldByName("V")->DisplayLabel(), "V");
}

TEST_F(PersistentFields, AFieldTheDatasetLacksFailsTheOpen) {
    std::unique_ptr<TComponent> root(ReadForm(
        "object Data: TMemDataSet\n  object DataX: TFloatField\n    FieldName = 'totl'\n  end\nend\n", "f.lfm"));
    auto& data = static_cast<TMemDataSet&>(*root);
    // The column is "total" while the form asks for 'totl', so the name cannot be resolved when
    // the dataset opens.
    data.AddFieldDef("total", ftFloat);
    try {
        data.Open();
        FAIL() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Data: Field 'totl' not found");
    }
    // An Open that throws must leave the dataset closed and not half open.
    EXPECT_FALSE(data.Active());
}

TEST_F(PersistentFields, BelongInsideADatasetAndAreWrittenBackThere) {
    try {
        ReadForm("object Data: TMemDataSet\n  object Src: TDataSource\n    object F: TFloatField\n    end\n  "
                        "end\nend\n",
                        "f.lfm");
        FAIL() << "read";
    } catch (const EFormError& e) {
        // The 3 is the line on which the misplaced object F begins, in the file name passed to
        // ReadForm.
        EXPECT_STREQ(e.what(), "f.lfm:3: cannot put F inside Src: a TFloatField belongs inside a dataset");
    }
    const std::string text =
        "object Root: TMemDataSet\n"
        "  object Q: TMemDataSet\n"
        "    object QTotal: TCurrencyField\n"
        "      FieldName = 'total'\n"
        "      DisplayFormat = '#,##0.00'\n"
        "    end\n"
        "  end\n"
        "end\n";
    std::unique_ptr<TComponent> root(ReadForm(text, "f.lfm"));
    // The comparison is exact, so order and indentation count too: the field has to be written
    // inside Q, the dataset it was read in.
    EXPECT_EQ(WriteForm(*root), text);
    // A field that goes away leaves its dataset; a dataset that goes away leaves its field.
    auto* q = static_cast<TDataSet*>(root->FindComponent("Q"));
    auto* field = static_cast<TFieldComponent*>(root->FindComponent("QTotal"));
    // QTotal must outlive Q for the two checks below, so deleting a dataset may only detach its
    // persistent fields. Q also has to leave root, or root would delete it again at the end of the
    // test.
    delete q;
    EXPECT_EQ(field->DataSet(), nullptr);
    EXPECT_EQ(field->Field(), nullptr);
}

TEST_F(PersistentFields, MoneyFieldsWithoutAFormatShowTheCurrencySign) {
    struct Case {
        const char* Field;  // the persistent field's class and what the form says of it
        const char* Display;
        const char* Negative;
    };
    // Field is pasted after "object F: ", so a row can add property lines of its own after the
    // class name; they carry the four spaces of the form's indentation.
    const Case cases[] = {
        {"TCurrencyField", "R$ 1.324,40", "-R$ 5,00"},  // money unless the form says otherwise
        {"TCurrencyField\n    Currency = False", "1324,4", "-5"},
        {"TFloatField\n    Currency = True", "R$ 1.324,40", "-R$ 5,00"},
        {"TFloatField", "1324,4", "-5"},
        {"TCurrencyField\n    DisplayFormat = '0.0'", "1324,4", "-5,0"},  // a format of its own wins
    };
    for (const Case& c : cases) {
        std::unique_ptr<TComponent> root(ReadForm(std::string("object Data: TMemDataSet\n  object F: ") + c.Field +
                                                      "\n    FieldName = 'V'\n  end\nend\n",
                                                  "f.lfm"));
        auto& data = static_cast<TMemDataSet&>(*root);
        data.AddFieldDef("V", ftFloat);
        data.AppendRecord({1324.4L});
        data.AppendRecord({-5.0L});
        data.Open();
        EXPECT_EQ(data.FieldByName("V")->DisplayText(), c.Display) << c.Field;
        // Moves to the second record, -5, as the sign of a negative amount goes before the
        // currency sign: "-R$ 5,00".
        data.Next();
        EXPECT_EQ(data.FieldByName("V")->DisplayText(), c.Negative) << c.Field;
    }
}

// The properties desktop database forms store with their fields read and write back, though a
// report prints none of them.
TEST_F(PersistentFields, FormsOfDesktopDatabaseApplicationsReadWhole) {
    const std::string text =
        "object Root: TMemDataSet\n"
        "  object Q: TMemDataSet\n"
        "    object QNome: TStringField\n"
        "      FieldName = 'NOME'\n"
        "      DisplayLabel = 'Nome do cliente'\n"
        "      DisplayWidth = 30\n"
        "      Size = 40\n"
        "      Required = True\n"
        "      EditMask = '>L<llllll'\n"
        "    end\n"
        "    object QPreco: TBCDField\n"
        "      FieldName = 'PRECO'\n"
        "      Visible = False\n"
        "      ReadOnly = True\n"
        "      EditFormat = '0.00'\n"
        "      Currency = True\n"
        "      Precision = 10\n"
        "    end\n"
        "  end\n"
        "end\n";
    std::unique_ptr<TComponent> root(ReadForm(text, "f.lfm"));
    // Since the texts must match exactly, the properties above are listed in the order the writer
    // puts them out; a property added here has to go in its place in that order.
    EXPECT_EQ(WriteForm(*root), text);
    auto* preco = static_cast<TFieldComponent*>(root->FindComponent("QPreco"));
    // The round trip alone could pass with the values merely carried along; these two checks show
    // that they reach the component's own properties.
    EXPECT_EQ(preco->Precision(), 10);
    EXPECT_FALSE(preco->Visible());
}

TEST_F(PersistentFields, DisplaySettingsReachAnOpenDataset) {
    TMemDataSet data(nullptr);
    data.AddFieldDef("V", ftFloat);
    data.AppendRecord({0.5L});
    // Declared after the dataset, so it is destroyed first and detaches from a dataset that still
    // exists.
    TFloatField field(nullptr);
    // The column is "V": field names match without regard to case.
    field.SetFieldName("v");
    field.SetDataSet(&data);
    data.Open();
    EXPECT_EQ(data.FieldByName("V")->DisplayText(), "0,5");
    // The dataset stays open: a changed format applies to the next text asked for, with no need to
    // reopen.
    field.SetDisplayFormat("0.000");
    EXPECT_EQ(data.FieldByName("V")->DisplayText(), "0,500");
    EXPECT_EQ(data.FieldByName("V")->DisplayTextOf(0.25L), "0,250") << "a value of another record, formatted alike";
}

}  // namespace
