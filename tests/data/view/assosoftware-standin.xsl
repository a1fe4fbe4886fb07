<?xml version="1.0"?>
<!--
  A stand-in, written for the tests, for AssoSoftware's published view
  (FoglioStileAssoSoftware.xsl), which users give to FoglioStile. It uses the
  constructs that stylesheet relies on: one prefix for each namespace an
  invoice may come in, ordinary (versions 1.0, 1.1 and 1.2) and simplified;
  the root chosen by a union of those names and passed to a named template
  as a node-set parameter; bodies counted with position() and found again by
  that number; templates matched by unprefixed names and applied with
  parameters; a named decimal format for format-number(); translate() to
  compare a code without regard to case; number().
-->
<xsl:stylesheet
	version="1.1"
	xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
	xmlns:b="http://www.fatturapa.gov.it/sdi/fatturapa/v1.1"
	xmlns:c="http://www.fatturapa.gov.it/sdi/fatturapa/v1.0"
	xmlns:a="http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2"
	xmlns:d="http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.0">

	<xsl:output method="html" />
	<xsl:decimal-format name="euro" decimal-separator="," grouping-separator="." />

	<xsl:template match="/">
		<html>
			<body>
				<xsl:call-template name="Fattura">
					<xsl:with-param name="Radice" select="a:FatturaElettronica | b:FatturaElettronica | c:FatturaElettronica" />
					<xsl:with-param name="Semplificata" select="'0'" />
				</xsl:call-template>
				<xsl:call-template name="Fattura">
					<xsl:with-param name="Radice" select="d:FatturaElettronicaSemplificata" />
					<xsl:with-param name="Semplificata" select="'1'" />
				</xsl:call-template>
			</body>
		</html>
	</xsl:template>

	<xsl:template name="Fattura">
		<xsl:param name="Radice" />
		<xsl:param name="Semplificata" />
		<xsl:if test="$Radice">
			<p id="versione">
				<xsl:value-of select="$Radice/@versione" />
				<xsl:if test="$Radice/@SistemaEmittente">
					<xsl:text> da </xsl:text>
					<xsl:value-of select="$Radice/@SistemaEmittente" />
				</xsl:if>
			</p>
			<xsl:for-each select="$Radice/FatturaElettronicaBody">
				<xsl:variable name="Indice" select="position()" />
				<div class="corpo">
					<p class="numero">
						<xsl:value-of select="$Indice" />
						<xsl:text>: </xsl:text>
						<xsl:value-of select="$Radice/FatturaElettronicaBody[$Indice]/DatiGenerali/DatiGeneraliDocumento/Numero" />
					</p>
					<xsl:choose>
						<xsl:when test="$Semplificata='1'">
							<xsl:for-each select="DatiBeniServizi">
								<p class="riga">
									<xsl:value-of select="Descrizione" />
									<xsl:text> </xsl:text>
									<xsl:value-of select="format-number(Importo, '###.###.##0,00', 'euro')" />
								</p>
							</xsl:for-each>
						</xsl:when>
						<xsl:otherwise>
							<xsl:apply-templates select="DatiBeniServizi/DettaglioLinee">
								<xsl:with-param name="Radice" select="$Radice" />
								<xsl:with-param name="Indice" select="$Indice" />
							</xsl:apply-templates>
						</xsl:otherwise>
					</xsl:choose>
				</div>
			</xsl:for-each>
		</xsl:if>
	</xsl:template>

	<xsl:template match="DettaglioLinee">
		<xsl:param name="Radice" />
		<xsl:param name="Indice" />
		<xsl:variable name="Linea" select="number(NumeroLinea)" />
		<xsl:apply-templates select="$Radice/FatturaElettronicaBody[$Indice]/DatiGenerali/DatiOrdineAcquisto[number(RiferimentoNumeroLinea) = $Linea]" />
		<p class="riga">
			<xsl:value-of select="Descrizione" />
			<xsl:text> </xsl:text>
			<xsl:if test="number(PrezzoTotale)">
				<xsl:value-of select="format-number(PrezzoTotale, '###.###.##0,00######', 'euro')" />
			</xsl:if>
			<xsl:for-each select="AltriDatiGestionali">
				<xsl:if test="translate(TipoDato, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') = 'lotto'">
					<xsl:text> lotto </xsl:text>
					<xsl:value-of select="RiferimentoTesto" />
				</xsl:if>
			</xsl:for-each>
		</p>
	</xsl:template>

	<xsl:template match="DatiOrdineAcquisto">
		<p class="ordine">Vs.Ord. <xsl:value-of select="IdDocumento" /></p>
	</xsl:template>
</xsl:stylesheet>
