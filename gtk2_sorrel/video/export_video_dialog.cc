#include "video/export_video_dialog.h"

#include "config/i18n.h"

ExportVideoDialog::ExportVideoDialog ()
	/* the trailing blank is part of the title */
	: SorrelDialog (_ ("Export Video File "), false, false)
{
}
