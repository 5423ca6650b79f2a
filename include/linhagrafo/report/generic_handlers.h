#pragma once
// Handlers that stored reports commonly need, bound by name without code: a form names them, and
// the program that loads it (the tool, the designer) registers them first from the form's text.
#include "linhagrafo/config.h"
#include <string>
#include <string_view>
#include <vector>

namespace linhagrafo {

// Prefixes of the generic handler names that a stored form may bind without code. The text of
// the form is scanned before loading and every such name found is registered:
//   NewGroupOn_<FIELD>   group band OnEvaluateExpression: a new group starts whenever the value of
//                        field FIELD changes in the dataset of the group's data band (else the
//                        group's own dataset, else the report's); when the data band's records
//                        end it accepts once more, so the group footer closes the last group.
//   PrintWhenFilled_<FIELD>  band BeforePrint: the band prints only when FIELD is not empty.
//   Sum_, Count_, Avg_, Min_, Max_, RunningSum_, LastPrinted_<FIELD>, GroupSum_, GroupCount_,
//   GroupAvg_, GroupMin_, GroupMax_<FIELD>  data cell OnPrint: the cell prints that total of FIELD
//                        (report/totals.h).
//   PageCount            cell OnPrint: the report's page count (report/totals.h).
inline constexpr std::string_view NewGroupOnPrefix = "NewGroupOn_";
inline constexpr std::string_view PrintWhenFilledPrefix = "PrintWhenFilled_";
//   Param_<NAME>         cell OnPrint: the value of the parameter :NAME of the form's queries (dates
//                        in the locale's short form); blank when it has none.
inline constexpr std::string_view ParamPrefix = "Param_";

// Registers in TEventRegistry every generic handler named in FormText. Returns the names.
LINHAGRAFO_EXPORT std::vector<std::string> RegisterGenericHandlers(std::string_view FormText);

}  // namespace linhagrafo
