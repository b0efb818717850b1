/* SessionOptionEditor: the session properties window, built for one
 * session by the "session-options-editor" window proxy's creator. Every
 * row edits the session's configuration at once; a button stores the
 * settings as the defaults for new sessions.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "preferences/option.h"
#include "preferences/option_editor.h"

#include "sorrel/config_types.h"
#include "sorrel/timecode_format.h"
#include "sorrel/types.h"

namespace SORREL {
class Session;
class SessionConfiguration;
} // namespace SORREL

class SessionOptionEditor : public OptionEditorWindow
{
public:
	/* the application's current session, a live one */
	SessionOptionEditor (SORREL::Session*);

	void parameter_changed (std::string const&);

private:
	void save_defaults ();

	SORREL::SessionConfiguration* _session_config;
	ComboOption<float>* _vpu;
	ComboOption<SORREL::SampleFormat>* _sf;
	EntryOption* _take_name;
};
