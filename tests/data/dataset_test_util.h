#pragma once
// What the tests of the datasets share, whatever the backend.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "linhagrafo/data/dataset.h"

namespace lgtest {

// The message of the EDatabaseError that Fn raises, or "(no error)".
inline std::string ErrorOf(const std::function<void()>& Fn) {
    try {
        Fn();
    } catch (const linhagrafo::EDatabaseError& e) {
        return e.what();
    }
    return "(no error)";
}

// Field's text in every record of DS, joined by commas.
inline std::string Column(linhagrafo::TDataSet& DS, const char* Field) {
    std::string s;
    for (DS.First(); !DS.Eof(); DS.Next()) s += (s.empty() ? "" : ",") + DS.FieldByName(Field)->AsString();
    return s;
}

// Freeing Connection closes Query, which is open; neither Query's handlers nor those of a data
// source over it may run inside the connection's destructor, where one that throws would end the
// process.
template <class TConn>
void ExpectFreeingTheConnectionRunsNoHandler(std::unique_ptr<TConn> Connection, linhagrafo::TDataSet& Query) {
    ASSERT_TRUE(Query.Active());
    linhagrafo::TDataSource source(nullptr);
    source.SetDataSet(&Query);
    int calls = 0;
    source.OnStateChange = [&](linhagrafo::TPersistent*) {
        ++calls;
        throw std::runtime_error("handler");
    };
    Query.AfterClose = [&](linhagrafo::TDataSet*) {
        ++calls;
        throw std::runtime_error("handler");
    };
    EXPECT_NO_THROW(Connection.reset());
    EXPECT_FALSE(Query.Active());
    EXPECT_EQ(calls, 0);
}

}  // namespace lgtest
