-- Kestrabox sample pack: plain macro scripts of the Modeling menu.
macroScript Kestrabox_Bevel
category:"Valdrune Kestrabox Modeling"
buttonText:"Bevel"
tooltip:"Bevel the selection"
(
	print "Kestrabox: bevel"
)

macroScript Kestrabox_Inset
category:"Valdrune Kestrabox Modeling"
buttonText:"Inset"
tooltip:"Inset the selected polygons"
(
	print "Kestrabox: inset"
)
