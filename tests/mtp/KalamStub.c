/* A stand-in engine library for the loader's tests: every function answers a fixed value. */
#include <stdint.h>
#include <stddef.h>

void Kalam_Init(void) {}
/* Null means there is no text, so the caller has nothing to hand back to Kalam_FreeString. */
char* Kalam_Scan(void) { return NULL; }
char* Kalam_ListFiles(uint32_t s, uint32_t p) { (void)s; (void)p; return NULL; }
void Kalam_FreeString(char* t) { (void)t; }
/* The 3 here and the 7 below differ from the other answers, so a test can tell that a table entry
   leads to the right function. */
uint32_t Kalam_CreateFolder(uint32_t s, uint32_t p, const char* n) { (void)s; (void)p; (void)n; return 3; }
int32_t Kalam_DeleteObject(uint32_t o) { (void)o; return 1; }
int32_t Kalam_DownloadFile(uint32_t o, const char* d, const char* t) { (void)o; (void)d; (void)t; return 1; }
void Kalam_CancelTask(const char* t) { (void)t; }
int32_t Kalam_UploadFile(uint32_t s, uint32_t p, const char* f, const char* t) { (void)s; (void)p; (void)f; (void)t; return 1; }
int32_t Kalam_RefreshStorage(uint32_t s) { (void)s; return 1; }
int32_t Kalam_ResetDeviceCache(void) { return 7; }
void Kalam_CleanupLeakedStrings(void) {}
#ifndef KALAM_STUB_PARTIAL
/* Defining KALAM_STUB_PARTIAL drops this symbol and builds a library that opens but is incomplete. */
void Kalam_CleanupDevicePool(void) {}
#endif
