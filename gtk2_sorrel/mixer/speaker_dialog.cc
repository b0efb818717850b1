#include "mixer/speaker_dialog.h"

#include "config/i18n.h"

SpeakerDialog::SpeakerDialog ()
	: SorrelWindow (_ ("Speaker Configuration"))
{
}
