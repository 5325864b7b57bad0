/*
 * Defines three member functions of TfmUppgradering, each with an empty body.
 */
#include "app/foUppgradering.h"
void TfmUppgradering::CreateArchiver() {}
void TfmUppgradering::DestroyArchiver() {}
void TfmUppgradering::btExternkopiaClick() {}
