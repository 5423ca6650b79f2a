/* The stock list of examples/app (estoque.lfm) printed from C: the form names its handlers
   (ProximoItem, CodigoDoItem, ...), this program answers them through the C interface.

     cc estoque.c $(pkg-config --cflags --libs linhagrafo-c) -o estoque
     ./estoque ../app/estoque.lfm estoque.prn
*/
#include <stdio.h>
#include <stdlib.h>

#include "linhagrafo/c/linhagrafo.h"

struct item {
    const char* code;
    const char* description;
    const char* balance;
};

static const struct item items[] = {
    {"CAF-500", "Caf\xC3\xA9 torrado 500 g", "120"},
    {"ACU-5K", "A\xC3\xA7\xC3\xBA" "car cristal 5 kg", "48"},
    {"PAO-1K", "P\xC3\xA3o de queijo congelado 1 kg", "35"},
};
static int current = -1;

/* OnGetData of the detail band: the next item, while there is one. */
static void next_item(void* user, lg_event* event) {
    (void)user;
    ++current;
    lg_event_set_flag(event, current < (int)(sizeof items / sizeof items[0]));
}

/* OnPrint of each cell: the field of the current item that the callback's user names. */
static void cell_text(void* user, lg_event* event) {
    const struct item* it = &items[current];
    const char* field = (const char*)user;
    lg_event_set_text(event, field[0] == 'c' ? it->code : field[0] == 'd' ? it->description : it->balance);
}

static int check(lg_status status) {
    if (status != LG_OK) {
        fprintf(stderr, "estoque: %s\n", lg_last_error());
        exit(1);
    }
    return 0;
}

int main(int argc, char** argv) {
    lg_form* form = NULL;
    int pages = 0;
    if (argc != 3) {
        fprintf(stderr, "usage: estoque FORM OUTPUT\n");
        return 2;
    }
    check(lg_form_load(argv[1], &form));
    check(lg_form_bind(form, "ProximoItem", next_item, NULL));
    check(lg_form_bind(form, "CodigoDoItem", cell_text, "code"));
    check(lg_form_bind(form, "DescricaoDoItem", cell_text, "description"));
    check(lg_form_bind(form, "SaldoDoItem", cell_text, "balance"));
    check(lg_form_set_driver(form, "PADRAO"));
    check(lg_form_set_output_file(form, argv[2]));
    check(lg_form_print(form, NULL, &pages));
    printf("printed %d page(s) to %s\n", pages, argv[2]);
    lg_form_free(form);
    return 0;
}
