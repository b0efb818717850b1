/* The session's user bundles in its saved state: a "Bundles" node with
 * one "Bundle" per user bundle (name, direction, and its channels, each
 * with its data type and port names), in the session's order.
 *
 * Non-audio thread; allocates. */
#pragma once

class XMLNode;

namespace SORREL {

class Session;

XMLNode& user_bundles_state (Session const&);
/* adds the saved bundles to the session, which is told once */
void set_user_bundles_state (Session&, XMLNode const&);

} // namespace SORREL
