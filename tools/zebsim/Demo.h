#pragma once

#include "tools/zebsim/DemoPlaces.h"
#include "tools/zebsim/Session.h"

namespace zebsim {

// The guided tour: what the remote system can make zebterm do, page by page,
// the user turning the pages with a key and leaving with Esc from any page.
// It writes a file to drive C and prints, at the places given. Returns when
// the tour has ended the session, or as soon as zebterm has ended by itself.
void PlayDemo(Session& session, const DemoPlaces& places);

}  // namespace zebsim
