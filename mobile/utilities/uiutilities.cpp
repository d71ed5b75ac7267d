#include "mobile/utilities/uiutilities.h"

#include "host/uuid.h"

CV52::str UIUtilities::GenerateUuid() { return CV52::jxCreateUUIDString(); }
