/* The kit's core API is plain C: this file is compiled as C11 against it and calls it. */
#include "kit/gisacces.h"

#include <stdio.h>

int main(void) {
    KITTEXTBLOCK block = {0};
    KITSITERECORD record = {0};
    record.Length = (int32_t)sizeof record;
    block.Height = 40000;
    if (mapGetMapApiVersion(mapGisAccessStart()) < KIT_API_MIN_VERSION) {
        fprintf(stderr, "version below the minimum\n");
        return 1;
    }
    if (record.Length != KIT_SITE_RECORD_SIZE || sizeof block != KIT_TEXT_BLOCK_SIZE) {
        fprintf(stderr, "byte block sizes differ from the API's\n");
        return 1;
    }
    /* Calls on no map fail cleanly with 0. */
    if (mapGetMapScale(0) != 0 || mapGetSiteCount(0) != 0) {
        fprintf(stderr, "calls without a map did not fail\n");
        return 1;
    }
    printf("1 passed, 0 failed\n");
    return 0;
}
