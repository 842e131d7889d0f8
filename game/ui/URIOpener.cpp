/*
 * Passes the address to the platform layer and returns its answer.
 */
#include "game/ui/URIOpener.h"

#include "engine/platform/System.h"

bool URIOpener::OpenURI(const std::string& url) { return eng::System::OpenAddress(url); }
