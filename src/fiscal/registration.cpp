#include "linhagrafo/fiscal/registration.h"

#include "linhagrafo/platform/typinfo.h"

#include "linhagrafo/fiscal/extenso.h"
#include "linhagrafo/fiscal/faturas.h"
#include "linhagrafo/fiscal/item_list.h"
#include "linhagrafo/fiscal/layout_dialog.h"
#include "linhagrafo/fiscal/nota_fiscal.h"
#include "linhagrafo/fiscal/records.h"
#include "linhagrafo/html/registration.h"

namespace linhagrafo {

void RegisterFiscalClasses() {
    RegisterHtmlClasses();
    LG_REGISTER_CLASS(TNTFParams);
    LG_REGISTER_CLASS(TNtfBaseCab);
    LG_REGISTER_CLASS(TNTFDestinatario);
    LG_REGISTER_CLASS(TNtfValores);
    LG_REGISTER_CLASS(TNtfComplemento);
    LG_REGISTER_CLASS(TNtfMsgs);
    LG_REGISTER_CLASS(TNtfFatura);
    LG_REGISTER_CLASS(TNtfTransportador);
    LG_REGISTER_CLASS(TNtfTransporte);
    LG_REGISTER_CLASS(TNtfDadosCob);
    LG_REGISTER_CLASS(TMoeda);
    LG_REGISTER_CLASS(TNtfItensList);
    LG_REGISTER_CLASS(TNtfFaturasSource);
    LG_REGISTER_CLASS(TLNCustomNotaFiscal);
    LG_REGISTER_CLASS(TLNNotaFiscal);
    LG_REGISTER_CLASS(TLNCob);
    LG_REGISTER_CLASS(TLayOutDialog);
}

}  // namespace linhagrafo
