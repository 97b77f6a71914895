<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/">
<table BORDER="1" CELLSPACING="0" CELLPADDING="1"  ALIGN="Left" BGCOLOR="#ffffff" BORDERCOLOR="#c0c0c0">
<TR>
<TH BGCOLOR="#f0f0f0" COLSPAN="2" ALIGN="Center"  STYLE="font-family: MS Sans Serif; font-size: 8pt ; color: #000000">Sales</TH><TH BGCOLOR="#f0f0f0" COLSPAN="2" ALIGN="Right"  STYLE="font-family: MS Sans Serif; font-size: 8pt ; color: #000000">Links</TH></TR>
<xsl:for-each select="GRID/Header">
<TR>
<TH><xsl:attribute name="BGCOLOR"><xsl:value-of select="@Clr1"/></xsl:attribute><xsl:attribute name="WIDTH"><xsl:value-of select="@Wd1"/></xsl:attribute><xsl:attribute name="ALIGN"><xsl:value-of select="@Al1"/></xsl:attribute><xsl:attribute name="STYLE"><xsl:value-of select="@St1"/></xsl:attribute><xsl:value-of select="@Col1"/><xsl:if test="@Col1[.='']">&#160;</xsl:if></TH>
<TH><xsl:attribute name="BGCOLOR"><xsl:value-of select="@Clr2"/></xsl:attribute><xsl:attribute name="WIDTH"><xsl:value-of select="@Wd2"/></xsl:attribute><xsl:attribute name="ALIGN"><xsl:value-of select="@Al2"/></xsl:attribute><xsl:attribute name="STYLE"><xsl:value-of select="@St2"/></xsl:attribute><xsl:value-of select="@Col2"/><xsl:if test="@Col2[.='']">&#160;</xsl:if></TH>
<TH><xsl:attribute name="BGCOLOR"><xsl:value-of select="@Clr3"/></xsl:attribute><xsl:attribute name="WIDTH"><xsl:value-of select="@Wd3"/></xsl:attribute><xsl:attribute name="ALIGN"><xsl:value-of select="@Al3"/></xsl:attribute><xsl:attribute name="STYLE"><xsl:value-of select="@St3"/></xsl:attribute><xsl:value-of select="@Col3"/><xsl:if test="@Col3[.='']">&#160;</xsl:if></TH>
<TH><xsl:attribute name="BGCOLOR"><xsl:value-of select="@Clr4"/></xsl:attribute><xsl:attribute name="WIDTH"><xsl:value-of select="@Wd4"/></xsl:attribute><xsl:attribute name="ALIGN"><xsl:value-of select="@Al4"/></xsl:attribute><xsl:attribute name="STYLE"><xsl:value-of select="@St4"/></xsl:attribute><xsl:value-of select="@Col4"/><xsl:if test="@Col4[.='']">&#160;</xsl:if></TH>
<TH><xsl:attribute name="BGCOLOR"><xsl:value-of select="@Clr5"/></xsl:attribute><xsl:attribute name="WIDTH"><xsl:value-of select="@Wd5"/></xsl:attribute><xsl:attribute name="ALIGN"><xsl:value-of select="@Al5"/></xsl:attribute><xsl:attribute name="STYLE"><xsl:value-of select="@St5"/></xsl:attribute><xsl:value-of select="@Col5"/><xsl:if test="@Col5[.='']">&#160;</xsl:if></TH></TR>
</xsl:for-each>
<xsl:for-each select="GRID/Row">
<TR><xsl:attribute name="VALIGN">TOP</xsl:attribute>
<xsl:choose>
<xsl:when test = "@Type0[.='Title']">
<TD><xsl:attribute name="COLSPAN">4</xsl:attribute><xsl:attribute name="BGCOLOR"><xsl:value-of select="@Clr1"/></xsl:attribute><xsl:attribute name="ALIGN"><xsl:value-of select="@Al1"/></xsl:attribute><xsl:attribute name="STYLE"><xsl:value-of select="@St1"/></xsl:attribute>
<xsl:value-of select="@Col1"/></TD></xsl:when>
<xsl:when test = "@Type0[.='Group']">
<TD><xsl:attribute name="COLSPAN">4</xsl:attribute><xsl:attribute name="BGCOLOR"><xsl:value-of select="@Clr1"/></xsl:attribute><xsl:attribute name="STYLE"><xsl:value-of select="@St1"/></xsl:attribute>
<xsl:value-of select="@Col1"/><xsl:choose>
<xsl:when test = "@Type1[.='link']">
<A><xsl:attribute name="HREF"><xsl:value-of select="@Ref1"/></xsl:attribute><xsl:value-of select="@Lnk1"/></A></xsl:when>
</xsl:choose>
</TD></xsl:when>
<xsl:otherwise>
<TD><xsl:attribute name="BGCOLOR"><xsl:value-of select="@Clr1"/></xsl:attribute>
<xsl:attribute name="ALIGN"><xsl:value-of select="@Al1"/></xsl:attribute>
<xsl:attribute name="STYLE"><xsl:value-of select="@St1"/></xsl:attribute>
<xsl:attribute name="WIDTH"><xsl:value-of select="@Wd1"/></xsl:attribute>
<xsl:choose>
<xsl:when test = "@Type1[.='']">
&#160;</xsl:when>
<xsl:when test = "@Type1[.='__']">
<IMG><xsl:attribute name="SRC"><xsl:value-of select="@Img1"/></xsl:attribute></IMG></xsl:when>
<xsl:when test = "@Type1[.='link']">
<A><xsl:attribute name="HREF"><xsl:value-of select="@Ref1"/></xsl:attribute><xsl:value-of select="@Lnk1"/></A></xsl:when>
<xsl:when test = "@Type1[.='link_img']">
<A><xsl:attribute name="HREF"><xsl:value-of select="@Ref1"/></xsl:attribute><IMG><xsl:attribute name="SRC"><xsl:value-of select="@Img1"/></xsl:attribute></IMG></A></xsl:when>
<xsl:otherwise>
<xsl:value-of select="@Col1"/></xsl:otherwise>
</xsl:choose>
</TD><TD><xsl:attribute name="BGCOLOR"><xsl:value-of select="@Clr2"/></xsl:attribute>
<xsl:attribute name="ALIGN"><xsl:value-of select="@Al2"/></xsl:attribute>
<xsl:attribute name="STYLE"><xsl:value-of select="@St2"/></xsl:attribute>
<xsl:attribute name="WIDTH"><xsl:value-of select="@Wd2"/></xsl:attribute>
<xsl:choose>
<xsl:when test = "@Type2[.='']">
&#160;</xsl:when>
<xsl:when test = "@Type2[.='__']">
<IMG><xsl:attribute name="SRC"><xsl:value-of select="@Img2"/></xsl:attribute></IMG></xsl:when>
<xsl:when test = "@Type2[.='link']">
<A><xsl:attribute name="HREF"><xsl:value-of select="@Ref2"/></xsl:attribute><xsl:value-of select="@Lnk2"/></A></xsl:when>
<xsl:when test = "@Type2[.='link_img']">
<A><xsl:attribute name="HREF"><xsl:value-of select="@Ref2"/></xsl:attribute><IMG><xsl:attribute name="SRC"><xsl:value-of select="@Img2"/></xsl:attribute></IMG></A></xsl:when>
<xsl:otherwise>
<xsl:value-of select="@Col2"/></xsl:otherwise>
</xsl:choose>
</TD><TD><xsl:attribute name="BGCOLOR"><xsl:value-of select="@Clr3"/></xsl:attribute>
<xsl:attribute name="ALIGN"><xsl:value-of select="@Al3"/></xsl:attribute>
<xsl:attribute name="STYLE"><xsl:value-of select="@St3"/></xsl:attribute>
<xsl:attribute name="WIDTH"><xsl:value-of select="@Wd3"/></xsl:attribute>
<xsl:choose>
<xsl:when test = "@Type3[.='']">
&#160;</xsl:when>
<xsl:when test = "@Type3[.='__']">
<IMG><xsl:attribute name="SRC"><xsl:value-of select="@Img3"/></xsl:attribute></IMG></xsl:when>
<xsl:when test = "@Type3[.='link']">
<A><xsl:attribute name="HREF"><xsl:value-of select="@Ref3"/></xsl:attribute><xsl:value-of select="@Lnk3"/></A></xsl:when>
<xsl:when test = "@Type3[.='link_img']">
<A><xsl:attribute name="HREF"><xsl:value-of select="@Ref3"/></xsl:attribute><IMG><xsl:attribute name="SRC"><xsl:value-of select="@Img3"/></xsl:attribute></IMG></A></xsl:when>
<xsl:otherwise>
<xsl:value-of select="@Col3"/></xsl:otherwise>
</xsl:choose>
</TD><TD><xsl:attribute name="BGCOLOR"><xsl:value-of select="@Clr4"/></xsl:attribute>
<xsl:attribute name="ALIGN"><xsl:value-of select="@Al4"/></xsl:attribute>
<xsl:attribute name="STYLE"><xsl:value-of select="@St4"/></xsl:attribute>
<xsl:attribute name="WIDTH"><xsl:value-of select="@Wd4"/></xsl:attribute>
<xsl:choose>
<xsl:when test = "@Type4[.='']">
&#160;</xsl:when>
<xsl:when test = "@Type4[.='__']">
<IMG><xsl:attribute name="SRC"><xsl:value-of select="@Img4"/></xsl:attribute></IMG></xsl:when>
<xsl:when test = "@Type4[.='link']">
<A><xsl:attribute name="HREF"><xsl:value-of select="@Ref4"/></xsl:attribute><xsl:value-of select="@Lnk4"/></A></xsl:when>
<xsl:when test = "@Type4[.='link_img']">
<A><xsl:attribute name="HREF"><xsl:value-of select="@Ref4"/></xsl:attribute><IMG><xsl:attribute name="SRC"><xsl:value-of select="@Img4"/></xsl:attribute></IMG></A></xsl:when>
<xsl:otherwise>
<xsl:value-of select="@Col4"/></xsl:otherwise>
</xsl:choose>
</TD><TD><xsl:attribute name="BGCOLOR"><xsl:value-of select="@Clr5"/></xsl:attribute>
<xsl:attribute name="ALIGN"><xsl:value-of select="@Al5"/></xsl:attribute>
<xsl:attribute name="STYLE"><xsl:value-of select="@St5"/></xsl:attribute>
<xsl:attribute name="WIDTH"><xsl:value-of select="@Wd5"/></xsl:attribute>
<xsl:choose>
<xsl:when test = "@Type5[.='']">
&#160;</xsl:when>
<xsl:when test = "@Type5[.='__']">
<IMG><xsl:attribute name="SRC"><xsl:value-of select="@Img5"/></xsl:attribute></IMG></xsl:when>
<xsl:when test = "@Type5[.='link']">
<A><xsl:attribute name="HREF"><xsl:value-of select="@Ref5"/></xsl:attribute><xsl:value-of select="@Lnk5"/></A></xsl:when>
<xsl:when test = "@Type5[.='link_img']">
<A><xsl:attribute name="HREF"><xsl:value-of select="@Ref5"/></xsl:attribute><IMG><xsl:attribute name="SRC"><xsl:value-of select="@Img5"/></xsl:attribute></IMG></A></xsl:when>
<xsl:otherwise>
<xsl:value-of select="@Col5"/></xsl:otherwise>
</xsl:choose>
</TD></xsl:otherwise>
</xsl:choose>
</TR>
</xsl:for-each>
</table>
<table BORDER="1" CELLSPACING="0" CELLPADDING="1" RULES="COLS" FRAME="VSIDES" ALIGN="Left" BGCOLOR="#ffffff" BORDERCOLOR="#c0c0c0">
<TR>
<TH BGCOLOR="#f0f0f0" COLSPAN="4" ALIGN="Center"  STYLE="font-family: MS Sans Serif; font-size: 8pt ; color: #000000">Sales</TH><TH BGCOLOR="#f0f0f0" COLSPAN="2" ALIGN="Right"  STYLE="font-family: MS Sans Serif; font-size: 8pt ; color: #000000">Links</TH></TR>
</table>
</xsl:template>
</xsl:stylesheet>