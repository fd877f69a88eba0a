#pragma once

#include "tools/zebsim/Session.h"

namespace zebsim {

// The guided tour: what the remote system can make zebterm do, page by page,
// the user turning the pages with a key. Returns when the tour has ended the
// session, or as soon as zebterm has ended by itself.
void PlayDemo(Session& session);

}  // namespace zebsim
