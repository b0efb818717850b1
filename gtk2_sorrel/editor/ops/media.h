/* The media from outside the session copied into it, a window naming
 * each file while it is copied. GUI thread only; it holds that thread
 * until the copying is done. */
#pragma once

class EditorContext;

void bring_all_sources_into_session (EditorContext&);
