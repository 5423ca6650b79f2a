/*
 * Touches the class information of the fiscal classes in one call, for the effect alone, since
 * each returned value is dropped.
 */
#include "linhagrafo/fiscal/registration.h"

#include "linhagrafo/fiscal/extenso.h"
#include "linhagrafo/fiscal/faturas.h"
#include "linhagrafo/fiscal/item_list.h"
#include "linhagrafo/fiscal/layout_dialog.h"
#include "linhagrafo/fiscal/nota_fiscal.h"
#include "linhagrafo/fiscal/records.h"
#include "linhagrafo/html/registration.h"

namespace linhagrafo {

void RegisterFiscalClasses() {
    // The HTML classes go first, so that call has returned before the first fiscal class is asked
    // for its information; a new fiscal class needs its own line below.
    RegisterHtmlClasses();
    TNTFParams::StaticClassInfo();
    TNtfBaseCab::StaticClassInfo();
    TNTFDestinatario::StaticClassInfo();
    TNtfValores::StaticClassInfo();
    TNtfComplemento::StaticClassInfo();
    TNtfMsgs::StaticClassInfo();
    TNtfFatura::StaticClassInfo();
    TNtfTransportador::StaticClassInfo();
    TNtfTransporte::StaticClassInfo();
    TNtfDadosCob::StaticClassInfo();
    TMoeda::StaticClassInfo();
    TNtfItensList::StaticClassInfo();
    TNtfFaturasSource::StaticClassInfo();
    TLNCustomNotaFiscal::StaticClassInfo();
    TLNNotaFiscal::StaticClassInfo();
    TLNCob::StaticClassInfo();
    TLayOutDialog::StaticClassInfo();
}

}  // namespace linhagrafo
