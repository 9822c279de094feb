// A loadable library that exports nothing the kit looks for: what a wrong "GISFORMS.DLL" looks like.
extern "C" int kaldoTestNothingHere() {
    return 0;
}
