#include "video/add_video_dialog.h"

#include "config/i18n.h"

AddVideoDialog::AddVideoDialog (SORREL::Session* s)
	: SorrelDialog (_ ("Set Video Track"), false, false)
{
	set_session (s);
}
