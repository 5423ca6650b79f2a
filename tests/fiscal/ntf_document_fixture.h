/*
 * Serves fiscal records from its own public members, so a test sets up a document by writing to
 * the members and the code under test reads the same objects through the getters. The members are
 * mutable because the const getters hand out pointers to records that can still be changed.
 */
#pragma once
// A fiscal document for tests: every record the item list and the translator read, owned here as
// the document component owns them.
#include <array>

#include "linhagrafo/fiscal/item_list.h"
#include "linhagrafo/fiscal/records.h"

namespace linhagrafo::testing {

class TTestDocument : public TNtfDocument {
public:
    TNTFParams* NTFParametros() const override { return &Params; }
    TNtfBaseCab* NTFIdent() const override { return &Ident; }
    TNTFDestinatario* NTFDestinatario() const override { return &Dest; }
    TNtfValores* NTFValores() const override { return &Val; }
    TNtfComplemento* NTFComplemento() const override { return &Comp; }
    TNtfMsgs* NTFMsgs() const override { return &Msgs; }
    TNtfTransportador* NTFTransportador() const override { return &Transp; }
    TNtfTransporte* NTFVolTransp() const override { return &Vol; }
    TNtfDadosCob* NTFDadosCob() const override { return &Cob; }
    TNtfFatura* GetFaturas(int Index) const override {
        // Instalments count from 1 and the array from 0: Index 1 gives Faturas[0], 6 gives
        // Faturas[5], and 0 or 7 gives null.
        return Index >= 1 && Index <= 6 ? &Faturas[static_cast<size_t>(Index - 1)] : nullptr;
    }
    TNtfItensList* NTFItens() const override { return &Itens; }
    const TLNExtensos& Extensos() const override { return Ext; }

    mutable TNTFParams Params;
    mutable TNtfBaseCab Ident;
    mutable TNTFDestinatario Dest;
    mutable TNtfValores Val;
    mutable TNtfComplemento Comp;
    mutable TNtfMsgs Msgs;
    mutable TNtfTransportador Transp;
    mutable TNtfTransporte Vol;
    mutable TNtfDadosCob Cob;
    mutable std::array<TNtfFatura, 6> Faturas;
    // Gets this document's address during construction, before Ext exists.
    mutable TNtfItensList Itens{this};
    TLNExtensos Ext;
};

}  // namespace linhagrafo::testing
