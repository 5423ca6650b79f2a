#pragma once
// The font map of the HTML export and the options of its navigation bar. A report knows only
// printer fonts; when a page is exported each cell's text is wrapped in the HTML font markup of
// the first map entry that stands for the cell's printer font, or in a fixed default markup.
#include <functional>
#include <memory>
#include <string>

#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/graphics.h"
#include "linhagrafo/printer/printer_font.h"

namespace linhagrafo {

class TFontList;

// Text (Windows-1252 bytes) as HTML character data or as a double-quoted attribute value: "&",
// "<", ">" and '"' become "&amp;", "&lt;", "&gt;" and "&quot;". Whatever a record, a label or a
// title holds then shows as written and never becomes markup.
LINHAGRAFO_EXPORT std::string HtmlEscape(const std::string& Text);

// One entry of the font map: the printer font it stands for (only type and pitch are compared)
// and the HTML face and size written for it.
class LINHAGRAFO_EXPORT TFontListItem : public TCollectionItem {
    LG_DECLARE_CLASS(TFontListItem)
public:
    explicit TFontListItem(TCollection* Collection);
    ~TFontListItem() override;

    // ---- published properties ----
    TPrinterFont* PrnFont() const { return FPrnFont.get(); }
    // Copies the font's values; a null font is ignored.
    void SetPrnFont(const TPrinterFont* Font);
    const std::string& HTMFontName() const { return FHTMFontName; }
    // An empty name stores "Verdana": the markup always names a face.
    void SetHtmFontName(const std::string& Name);
    bool HTMFontSizeAuto() const { return FHTMFontSizeAuto; }
    void SetHtmFontSizeAuto(bool Value);
    // HTML font size 1 to 7; other values are ignored.
    int HTMFontSize() const { return FHTMFontSize; }
    void SetHtmFontSize(int Value);

    // The size that follows the pitch of PrnFont: 5 cpp 5, 8 cpp 4, 10 cpp 3, 12 cpp 2,
    // condensed 1 (3 for a pitch outside the enumeration).
    int GetHTMFontSize() const;
    // True when Font is given and has the type and pitch of PrnFont (the style is not compared).
    bool IsEqual(const TPrinterFont* Font) const;
    // Text (Windows-1252 bytes) escaped by HtmlEscape (a whole text "&nbsp;", the mark of an
    // empty cell, stays as it is), wrapped in this entry's font markup for Color, with bold or
    // italic markup from the style of Font (the cell's own font, not PrnFont).
    void HTMFont(std::string& Text, const TPrinterFont* Font, TColor Color) const;
    // The same markup around Html, which is markup already and is not escaped again.
    void WrapMarkup(std::string& Html, const TPrinterFont* Font, TColor Color) const;

    // "Draft, 10 Cpp", "Sans Serif, Condensado", ...
    std::string GetDisplayName() const override;
    // From another entry: font values, face, automatic flag and size. Any other source raises
    // EConvertError.
    void Assign(const TPersistent* Source) override;

private:
    std::unique_ptr<TPrinterFont> FPrnFont;
    std::string FHTMFontName = "Verdana";
    bool FHTMFontSizeAuto = false;
    int FHTMFontSize = 3;
};

// The font map: entries in order, the first match wins.
class LINHAGRAFO_EXPORT TFontList : public TCollection {
    LG_DECLARE_CLASS(TFontList)
public:
    // Owner is the exporter that holds the list; GetOwner reports it so that the list has a name
    // path in the designer.
    explicit TFontList(TComponent* Owner);

    TFontListItem* Add() { return static_cast<TFontListItem*>(TCollection::Add()); }
    // Null when Index is negative or not below Count.
    TFontListItem* GetItem(int Index) const;
    // Copies Item into the entry at Index; an index out of range or a null item is ignored.
    void SetItem(int Index, const TFontListItem* Item);
    TPersistent* GetOwner() const override { return FOwner; }

    // Escapes Text as TFontListItem::HTMFont does and wraps it (in place) by the first entry
    // whose IsEqual holds for Font. With no match (or an empty list) it is wrapped in
    // <font size="3" face="verdana"> ... </font>, without colour or style markup.
    void HTMFont(std::string& Text, const TPrinterFont* Font, TColor Color) const;
    // The same markup around Html, which is markup already (a link text from
    // TLNHTMLink::GetLinkText) and is not escaped again.
    void WrapMarkup(std::string& Html, const TPrinterFont* Font, TColor Color) const;

    // Called with the entry that changed (null: the whole list), so that a designer can mark its
    // form as modified.
    std::function<void(TCollectionItem* Item)> OnUpdate;

protected:
    void Update(TCollectionItem* Item) override;

private:
    TComponent* FOwner;
};

// Texts and printer font of the navigation bar that links the pages of a multi-page export.
// Texts are Windows-1252 bytes.
class LINHAGRAFO_EXPORT TLNHTMLink : public TPersistent {
    LG_DECLARE_CLASS(TLNHTMLink)
public:
    TLNHTMLink();
    ~TLNHTMLink() override;

    // ---- published properties ----
    TPrinterFont* LinkFont() const { return FLinkFont.get(); }
    // Copies the font's values; a null font is ignored.
    void SetLinkFont(const TPrinterFont* Font);
    const std::string& FirstPageText() const { return FFirstPageText; }
    const std::string& PriorPageText() const { return FPriorPageText; }
    const std::string& NextPageText() const { return FNextPageText; }
    const std::string& LastPageText() const { return FLastPageText; }
    // A cleared text takes its arrow form ("<< Página Inicial", "< Página Anterior",
    // "Próxima Página >", "Última Página >>").
    void SetFirstPageText(const std::string& Text);
    void SetPriorPageText(const std::string& Text);
    void SetNextPageText(const std::string& Text);
    void SetLastPageText(const std::string& Text);

    // Kind 1 first, 2 prior, 3 next, 4 last page text through ConvertChar; empty for any other
    // kind.
    std::string GetLinkText(int Kind) const;
    // Text escaped by HtmlEscape ("<" written as "&lt;", ">" as "&gt;", "&" as "&amp;", '"' as
    // "&quot;").
    static std::string ConvertChar(const std::string& Text);

    // From other link options: the font's values and the four texts as they are (an empty text
    // stays empty). Any other source raises EConvertError.
    void Assign(const TPersistent* Source) override;
    void AssignTo(TPersistent* Dest) const override;

private:
    std::unique_ptr<TPrinterFont> FLinkFont;
    std::string FFirstPageText;
    std::string FPriorPageText;
    std::string FNextPageText;
    std::string FLastPageText;
};

}  // namespace linhagrafo
