/*
 * Starts the report through SendRequest; the owner must then keep calling Update.
 */
#include "mobile/launchreporter/launchreporter.h"

using CV52::str;

void TLaunchReporter::NotifyLaunchRequest() { SendRequest(mRequestType, BuildURL(), BuildHeader(), str()); }

str TLaunchReporter::BuildHeader() { return str("Content-Type: text/plain"); }
