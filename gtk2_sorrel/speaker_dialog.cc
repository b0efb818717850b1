/*
 * Builds the speaker configuration window, which has just a translated title.
 */
#include "speaker_dialog.h"

#include "i18n.h"

SpeakerDialog::SpeakerDialog ()
	: SorrelWindow (_("Speaker Configuration"))
{
}
