/*
 * The FreeType modules of the browser build: the game draws its text with one TrueType font
 * (glyf outlines, hinted by its own bytecode) and one OpenType font with CFF outlines, through
 * the smooth renderer only. scripts/setup-web.sh puts this file over FreeType's own list.
 */

FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Driver_ClassRec, cff_driver_class )
FT_USE_MODULE( FT_Module_Class, psaux_module_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, pshinter_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )

/* EOF */
