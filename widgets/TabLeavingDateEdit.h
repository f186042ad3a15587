#pragma once
#include "widgets/DateBox.h"

// The program's date box under the name some windows know it by.
using TabLeavingDateEdit = DateBox;
