macroScript Valdrune_Kestrabox_Tools_Align
category:"Valdrune Tools"
buttonText:"Align"
toolTip:"Align (selected)"
internalCategory:"Tools"
(
    on execute do (print "align")
)

MACROSCRIPT Valdrune_Kestrabox_Tools_İnset
category:"Tools İ"
buttontext:"İnset"
(
    print ("inset" + (1 as string))
)
