/*
 * Defines the one shared set of hooks, empty until assigned.
 */
#include "contacts/ActivityHooks.h"

ActivityHooks EventHistoryHooks;
