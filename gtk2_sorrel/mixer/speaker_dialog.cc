#include "mixer/speaker_dialog.h"

#include "app/i18n.h"

SpeakerDialog::SpeakerDialog ()
	: SorrelWindow (_ ("Speaker Configuration"))
{
}
